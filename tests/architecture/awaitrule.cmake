# Tasks are awaited into named values, never inside a condition.
add_test(NAME tst_await_rule
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckAwaitRule.cmake)
# The rule itself: it refuses an await beside && or || on either side, in a
# condition and on a raw signal, and passes a named await and a lambda's own
# operators.
add_test(NAME tst_await_rule_probe
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/awaitprobe
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckAwaitRule.cmake)
set_tests_properties(tst_await_rule_probe PROPERTIES
  PASS_REGULAR_EXPRESSION "raw signal wait qCoro\\(sender, &Sender::done\\)\n.*co_await send\\(\\) && ok\n.*ok \\|\\| co_await send\\(\\)\n.*if \\(!co_await send\\(\\)\\) co_return\n"
  FAIL_REGULAR_EXPRESSION "named = co_await;run\\(ok")

# Tasks are awaited into named values, never inside a condition.
add_test(NAME tst_await_rule
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckAwaitRule.cmake)

# The prompts are rendered in the user's time zone: the golden test runs once
# in UTC and once in Asia/Shanghai.
hushwend_add_test(tst_fortune_prompts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fortune_prompts.cpp LIBS quorril_fortune)
set_tests_properties(tst_fortune_prompts PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC")
add_test(NAME tst_fortune_prompts_shanghai COMMAND tst_fortune_prompts)
set_tests_properties(tst_fortune_prompts_shanghai PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Shanghai"
                                                             TIMEOUT 120)
hushwend_add_test(tst_fortune_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fortune_records.cpp LIBS quorril_fortune)
set_tests_properties(tst_fortune_records PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Asia/Shanghai")
hushwend_add_test(tst_fortune_forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fortune_forms.cpp LIBS quorril_fortune)
hushwend_add_test(tst_fortune_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fortune_windows.cpp
                  LIBS quorril_fortune quorril_fortuneplugin quorril_uiplugin quorril_l10nplugin
                       WINDOW)

# Records, the per-device stores and their scheduling rules.
foreach(test tst_reminder_records tst_reminder_schedule tst_reminder_store)
  hushwend_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/ReminderTestSupport.h
    LIBS quorril_reminders)
endforeach()

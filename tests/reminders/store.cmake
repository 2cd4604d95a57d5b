# Records, the per-device stores and their scheduling rules.
foreach(test tst_reminder_records tst_reminder_schedule tst_reminder_store)
  hushwend_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/ReminderTestSupport.h
    LIBS quorril_reminders)
endforeach()
hushwend_add_test(tst_reminder_scheduler
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_scheduler.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeReminderFetcher.h
  LIBS quorril_reminders)
hushwend_add_test(tst_reminder_fetcher
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_fetcher.cpp
  LIBS quorril_reminders hushwend_conversationfakes)
hushwend_add_test(tst_reminder_service
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_service.cpp
  LIBS quorril_reminders hushwend_localservice)
hushwend_add_test(tst_reminder_editor
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_editor.cpp ${CMAKE_CURRENT_LIST_DIR}/ReminderTestSupport.h
  LIBS quorril_reminders)

hushwend_add_test(tst_reminder_delivery
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_delivery.cpp
  LIBS quorril_reminders)

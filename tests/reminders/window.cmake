# The reminder window and its editors on a real X server.
hushwend_add_test(tst_reminder_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_window.cpp ${CMAKE_CURRENT_LIST_DIR}/ReminderTestSupport.h
  LIBS quorril_reminders quorril_remindersplugin quorril_appkitplugin quorril_conversation_uiplugin quorril_l10nplugin
  WINDOW)

# The reminder window and its editors on a real X server.
hushwend_add_test(tst_reminder_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_window.cpp ${CMAKE_CURRENT_LIST_DIR}/ReminderTestSupport.h
  LIBS quorril_reminders quorril_remindersplugin quorril_uiplugin quorril_l10nplugin
  WINDOW)
# A delivered reminder with the service's picture in the pet's bubble.
hushwend_add_test(tst_reminder_bubble
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reminder_bubble.cpp ${CMAKE_CURRENT_LIST_DIR}/ReminderTestSupport.h
  LIBS quorril_reminders quorril_pet quorril_petplugin quorril_uiplugin quorril_l10nplugin
       hushwend_localservice
  WINDOW)

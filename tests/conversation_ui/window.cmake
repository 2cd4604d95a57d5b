# The conversation window: its pure rules, the composer and the controller.
hushwend_add_test(tst_conversation_view_formatting
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_view_formatting.cpp
  LIBS quorril_conversation_ui)
hushwend_add_test(tst_conversation_composer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_composer.cpp
  LIBS quorril_conversation_ui hushwend_conversationfakes)
hushwend_add_test(tst_conversation_window_controller
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_window_controller.cpp
  LIBS quorril_conversation_ui hushwend_conversationfakes)
# The view itself, under X.
hushwend_add_test(tst_conversation_view
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_view.cpp
  LIBS quorril_conversation_ui hushwend_conversationfakes quorril_conversation_uiplugin quorril_conversationplugin quorril_uiplugin
       quorril_l10nplugin Qt6::QuickTest
  WINDOW)

hushwend_add_test(tst_remote_image_loader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_remote_image_loader.cpp
  LIBS quorril_conversation_ui)
hushwend_add_test(tst_image_preview_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_image_preview_model.cpp
  LIBS quorril_conversation_ui)
# The preview window itself, under X.
hushwend_add_test(tst_image_preview_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_image_preview_window.cpp
  LIBS quorril_conversation_ui quorril_conversation_uiplugin quorril_uiplugin quorril_l10nplugin
  WINDOW)

hushwend_add_test(tst_image_preview_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_image_preview_model.cpp
  LIBS quorril_conversation_ui)
# The preview window itself, under X.
hushwend_add_test(tst_image_preview_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_image_preview_window.cpp
  LIBS quorril_conversation_ui quorril_conversation_uiplugin quorril_uiplugin quorril_l10nplugin
  WINDOW)
# Qt Quick's pixmap cache may still hold the pictures' textures at exit. The
# leak checker's suppression names that cache, which only a full stack shows:
# under the sanitizer pass this test unwinds every allocation in full.
set_tests_properties(tst_image_preview_window PROPERTIES
  ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")

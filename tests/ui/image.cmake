hushwend_add_test(tst_remote_image_loader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_remote_image_loader.cpp
  LIBS quorril_ui)

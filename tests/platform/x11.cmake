hushwend_add_test(tst_x11_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_x11_window.cpp
  LIBS quorril_platform_x11 WINDOW)

if(NOT TARGET quorril_app)
  return()
endif()
hushwend_add_test(tst_app_delegate
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appdelegate.cpp
  LIBS hushwend_appfeaturedoubles)
hushwend_add_test(tst_app_tray
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_apptray.cpp
  LIBS hushwend_appfeaturedoubles)

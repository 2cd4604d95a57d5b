if(NOT TARGET quorril_app)
  return()
endif()
hushwend_add_test(tst_app_delegate
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appdelegate.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AppFeatureDoubles.h ${CMAKE_CURRENT_LIST_DIR}/AppFeatureDoubles.cpp
  LIBS quorril_app)
hushwend_add_test(tst_app_tray
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_apptray.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AppFeatureDoubles.h ${CMAKE_CURRENT_LIST_DIR}/AppFeatureDoubles.cpp
  LIBS quorril_app)

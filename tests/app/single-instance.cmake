if(NOT TARGET quorril_app)
  return()
endif()
hushwend_add_test(tst_single_instance SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_single_instance.cpp LIBS quorril_app)

hushwend_add_test(tst_ondemand_library
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ondemand_library.cpp ${CMAKE_CURRENT_LIST_DIR}/OnDemandLargeFileNames.cpp
  LIBS quorril_platform_ondemand)

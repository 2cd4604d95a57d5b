hushwend_add_test(tst_common SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_common.cpp LIBS quorril_common)

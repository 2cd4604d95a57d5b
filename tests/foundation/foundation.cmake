hushwend_add_test(tst_preferences SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_preferences.cpp LIBS quorril_foundation)
hushwend_add_test(tst_foundation SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_foundation.cpp LIBS quorril_foundation)

hushwend_add_test(tst_characters SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_characters.cpp LIBS quorril_characters)

hushwend_add_test(tst_app_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appkit.cpp LIBS quorril_kit)

hushwend_add_test(tst_kit_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_kit_controls.cpp
                  LIBS quorril_ui quorril_uiplugin Qt6::Quick)

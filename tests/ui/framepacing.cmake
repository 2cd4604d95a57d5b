hushwend_add_test(tst_frame_pacing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_framepacing.cpp
                  LIBS quorril_ui quorril_uiplugin Qt6::Quick)

hushwend_add_test(tst_app_update_view SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appupdateview.cpp
                  LIBS quorril_update quorril_updateplugin quorril_uiplugin
                       Qt6::Quick PkgConfig::XCB WINDOW)

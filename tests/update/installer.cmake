hushwend_add_test(tst_app_update_installer
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appupdateinstaller.cpp ${CMAKE_CURRENT_LIST_DIR}/UpdatePackageFixture.h
                          ${CMAKE_CURRENT_LIST_DIR}/TestPinnedKey.cpp
                  LIBS quorril_update hushwend_updatepackaging)

hushwend_add_test(tst_app_update
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appupdate.cpp ${CMAKE_CURRENT_LIST_DIR}/UpdatePackageFixture.h
                          ${CMAKE_CURRENT_LIST_DIR}/TestPinnedKey.cpp
                  LIBS quorril_update hushwend_localservice hushwend_updatepackaging)

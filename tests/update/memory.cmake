hushwend_add_test(tst_bounded_downloads
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_boundeddownloads.cpp ${CMAKE_CURRENT_LIST_DIR}/FloodServer.h
                          ${CMAKE_CURRENT_LIST_DIR}/UpdatePackageFixture.h ${CMAKE_CURRENT_LIST_DIR}/TestPinnedKey.cpp
                  LIBS quorril_update quorril_service quorril_conversation_ui hushwend_updatepackaging
                  TIMEOUT 300)

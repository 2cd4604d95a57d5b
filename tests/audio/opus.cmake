hushwend_add_test(tst_shared_opus_decoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shared_opus_decoder.cpp
                  LIBS quorril_audio PkgConfig::OPUS)

hushwend_add_test(tst_wav_mp3_codecs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wav_mp3_codecs.cpp LIBS quorril_audio)
hushwend_add_test(tst_voice_input_recorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_voice_input_recorder.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/Mp3Probe.h ${CMAKE_CURRENT_LIST_DIR}/Mp3Probe.cpp LIBS quorril_audio)

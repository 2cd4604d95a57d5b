hushwend_add_test(tst_conversation_audio_player
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_audio_player.cpp LIBS quorril_audio)

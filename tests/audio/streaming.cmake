hushwend_add_test(tst_memory_streaming_audio_resource
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_memory_streaming_audio_resource.cpp LIBS quorril_audio)
hushwend_add_test(tst_pcm_streaming_audio_player
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pcm_streaming_audio_player.cpp LIBS quorril_audio)
hushwend_add_test(tst_streaming_media_player
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_streaming_media_player.cpp LIBS quorril_audio)

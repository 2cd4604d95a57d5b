hushwend_add_test(tst_memory_streaming_audio_resource
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_memory_streaming_audio_resource.cpp LIBS quorril_audio)

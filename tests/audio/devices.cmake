# Runs against the sound server that scripts/test starts (a null sink
# "hushwend_null" and a source "hushwend_mic" over its monitor); skips without one.
hushwend_add_test(tst_audio_devices SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_audio_devices.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/Mp3Probe.h ${CMAKE_CURRENT_LIST_DIR}/Mp3Probe.cpp
                  LIBS quorril_audio TIMEOUT 120)
set_tests_properties(tst_audio_devices PROPERTIES LABELS audio RUN_SERIAL TRUE)
# Starts and stops a sound server of its own; skips without pulseaudio.
hushwend_add_test(tst_sound_server_loss SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sound_server_loss.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/../meditation/MeditationDoubles.h
                  LIBS quorril_audio quorril_meditation hushwend_conversationfakes TIMEOUT 300)
target_include_directories(tst_sound_server_loss PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../meditation)
set_tests_properties(tst_sound_server_loss PROPERTIES LABELS audio)

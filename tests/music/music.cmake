# The music store against the local service (paced MP3 and PCM media), the
# sutra playlist's pure functions, and audio through the real sound server.
if(NOT TARGET quorril_music)
  return()
endif()
hushwend_add_test(tst_sutra_playlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sutra_playlist.cpp LIBS quorril_music)
hushwend_add_test(tst_music_player_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_music_player_store.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/MusicStoreFixture.h LIBS quorril_music hushwend_localservice)
# Runs against the sound server that scripts/test starts; skips without one.
hushwend_add_test(tst_music_audio_device SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_music_audio_device.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/MusicStoreFixture.h LIBS quorril_music hushwend_localservice)
set_tests_properties(tst_music_audio_device PROPERTIES LABELS audio RUN_SERIAL TRUE)
hushwend_add_test(tst_music_view_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_music_view_model.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/MusicStoreFixture.h LIBS quorril_music hushwend_localservice)
hushwend_add_test(tst_music_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_music_window.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/MusicStoreFixture.h
                  LIBS quorril_music hushwend_localservice quorril_musicplugin quorril_uiplugin quorril_l10nplugin
                  WINDOW)
hushwend_add_window_manager_test(tst_music_window_desktops tst_music_window joinsEveryDesktop)

hushwend_add_test(tst_meditation_logic SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_meditation_logic.cpp
  LIBS quorril_meditation)
hushwend_add_test(tst_meditation_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_meditation_store.cpp
  LIBS quorril_meditation hushwend_localservice)
hushwend_add_test(tst_meditation_view_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_meditation_view_state.cpp ${CMAKE_CURRENT_LIST_DIR}/MeditationDoubles.h
  LIBS quorril_meditation hushwend_conversationfakes)
hushwend_add_test(tst_meditation_window WINDOW TIMEOUT 300
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_meditation_window.cpp
  LIBS quorril_meditation quorril_meditationplugin quorril_commonplugin quorril_uiplugin quorril_l10nplugin hushwend_localservice)
hushwend_add_test(tst_meditation_frames WINDOW
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_meditation_frames.cpp
  LIBS quorril_meditation quorril_meditationplugin quorril_commonplugin quorril_uiplugin quorril_l10nplugin hushwend_localservice)

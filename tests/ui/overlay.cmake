hushwend_add_test(tst_meditation_overlay SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_meditation_overlay.cpp
  LIBS quorril_ui quorril_uiplugin quorril_l10nplugin Qt6::Quick)

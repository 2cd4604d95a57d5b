hushwend_add_test(tst_app_card_action SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_cardaction.cpp
                  LIBS quorril_ui quorril_uiplugin Qt6::Quick)
hushwend_add_test(tst_theme SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_theme.cpp LIBS quorril_ui)

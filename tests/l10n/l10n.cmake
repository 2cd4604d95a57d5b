hushwend_add_test(tst_l10n SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_l10n.cpp LIBS quorril_l10n)
hushwend_add_test(tst_language_setting SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_language_setting.cpp
                  LIBS quorril_l10n quorril_l10nplugin Qt6::Qml)

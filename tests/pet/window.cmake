hushwend_add_test(tst_pet_geometry SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pet_geometry.cpp LIBS quorril_pet)
hushwend_add_test(tst_pet_position_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pet_position_store.cpp LIBS quorril_pet)
hushwend_add_test(tst_pet_hit_testing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pet_hit_testing.cpp LIBS quorril_pet)
hushwend_add_test(tst_pet_window_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pet_window_controller.cpp
  LIBS quorril_pet quorril_petplugin quorril_uiplugin quorril_l10nplugin)
hushwend_add_test(tst_pet_window_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pet_window_x11.cpp
  LIBS quorril_pet quorril_petplugin quorril_uiplugin quorril_l10nplugin WINDOW)

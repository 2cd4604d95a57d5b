hushwend_add_test(tst_pet_view_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PetViewFixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_pet_view_model.cpp
  LIBS quorril_pet)
hushwend_add_test(tst_pet_idle_life
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PetViewFixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_pet_idle_life.cpp
  LIBS quorril_pet)
hushwend_add_test(tst_pet_actions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PetViewFixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_pet_actions.cpp
  LIBS quorril_pet)
hushwend_add_test(tst_pet_toast_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PetViewFixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_pet_toast_state.cpp
  LIBS quorril_pet)
hushwend_add_test(tst_pet_reminder_bubble_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PetViewFixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_pet_reminder_bubble_state.cpp
  LIBS quorril_pet)
hushwend_add_test(tst_pet_idle_motion
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pet_idle_motion.cpp
  LIBS quorril_pet)
hushwend_add_test(tst_pet_figure
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pet_figure.cpp
  LIBS quorril_pet)
hushwend_add_test(tst_pet_view_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PetViewFixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_pet_view_settings.cpp
  LIBS quorril_pet)
# Renders the real pet view under X; with HUSHWEND_SCREENSHOT_DIR set it also
# writes a picture of every state it visits.
hushwend_add_test(tst_pet_view_render
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pet_view_render.cpp
  LIBS quorril_pet quorril_petplugin quorril_uiplugin quorril_l10nplugin
  WINDOW)

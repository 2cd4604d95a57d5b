hushwend_add_test(tst_pet_view_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PetViewFixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_pet_view_model.cpp
  LIBS quorril_pet)
hushwend_add_test(tst_pet_view_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PetViewFixture.h ${CMAKE_CURRENT_LIST_DIR}/tst_pet_view_settings.cpp
  LIBS quorril_pet)

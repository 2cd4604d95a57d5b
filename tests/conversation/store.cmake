hushwend_add_test(tst_conversation_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_store.cpp
  LIBS hushwend_conversationfakes)
hushwend_add_test(tst_conversation_history SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_history.cpp
  LIBS hushwend_conversationfakes)
# The two tests against the local service use the shell's account identity adapter.
hushwend_add_test(tst_conversation_history_service
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_history_service.cpp
  LIBS hushwend_conversationfakes quorril_app hushwend_localservice)
hushwend_add_test(tst_conversation_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_end_to_end.cpp
  LIBS hushwend_conversationfakes quorril_app hushwend_localservice)

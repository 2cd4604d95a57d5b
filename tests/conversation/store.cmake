set(HUSHWEND_CONVERSATION_FAKES
  ${CMAKE_CURRENT_LIST_DIR}/../support/ScriptedTextChatClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/FakeConversationAccount.cpp)
hushwend_add_test(tst_conversation_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_store.cpp
  ${HUSHWEND_CONVERSATION_FAKES} LIBS quorril_conversation)
hushwend_add_test(tst_conversation_history SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_history.cpp
  ${HUSHWEND_CONVERSATION_FAKES} LIBS quorril_conversation)
# The two tests against the local service use the shell's account identity adapter.
hushwend_add_test(tst_conversation_history_service
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_history_service.cpp ${HUSHWEND_CONVERSATION_FAKES}
  LIBS quorril_conversation quorril_app hushwend_localservice)
hushwend_add_test(tst_conversation_end_to_end
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_end_to_end.cpp ${HUSHWEND_CONVERSATION_FAKES}
  LIBS quorril_conversation quorril_app hushwend_localservice)

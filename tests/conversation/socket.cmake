hushwend_add_test(tst_chat_wire_format SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chat_wire_format.cpp LIBS quorril_conversation)
hushwend_add_test(tst_chat_client SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chat_client.cpp
  LIBS quorril_conversation hushwend_localservice)
hushwend_add_test(tst_local_chat_service SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_local_chat_service.cpp
  LIBS quorril_conversation hushwend_localservice)

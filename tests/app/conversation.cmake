# The conversation as the program wires it to the account, against the local service, under X.
if(NOT TARGET quorril_app)
  return()
endif()
hushwend_add_test(tst_conversation_character_switch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversation_character_switch.cpp
  LIBS quorril_app hushwend_localservice quorril_conversation_uiplugin quorril_conversationplugin quorril_uiplugin
       quorril_l10nplugin
  WINDOW)

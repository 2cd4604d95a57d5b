hushwend_add_test(tst_local_service_replies
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_local_service_replies.cpp
  LIBS hushwend_localservice Qt6::Network)

# A submitted form through the application delegate into the conversation,
# against the local service.
if(TARGET quorril_app)
  hushwend_add_test(tst_fortune_submission
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fortune_submission.cpp
    LIBS hushwend_appfeaturedoubles hushwend_conversationfakes quorril_fortune hushwend_localservice
         quorril_fortuneplugin quorril_uiplugin quorril_l10nplugin)
  set_tests_properties(tst_fortune_submission PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=UTC")
endif()

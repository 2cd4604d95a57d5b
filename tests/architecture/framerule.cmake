# Endless animations run on the paced driver and only while they can be seen.
add_test(NAME tst_frame_rule
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckFrameRule.cmake)

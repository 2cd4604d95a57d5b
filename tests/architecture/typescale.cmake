# Views size their text from the theme's type scale, never with a number.
add_test(NAME tst_type_scale
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckTypeScale.cmake)

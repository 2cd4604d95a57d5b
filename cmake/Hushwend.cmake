# Shared build helpers.

# hushwend_add_test(<name> SOURCES ... [LIBS ...] [WINDOW] [QUICK])
#   WINDOW: the test needs a real X server (run by scripts/test under Xvfb with a
#           compositing manager); it gets QT_QPA_PLATFORM=xcb and the "window" label.
#   Every other test runs headless on the offscreen platform.
function(hushwend_add_test name)
  cmake_parse_arguments(T "WINDOW" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test hushwend_testsupport ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(T_WINDOW)
    set_tests_properties(${name} PROPERTIES LABELS window ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  else()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  endif()
endfunction()

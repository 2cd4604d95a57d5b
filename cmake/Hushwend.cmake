# Shared build helpers.

# hushwend_add_test(<name> SOURCES ... [LIBS ...] [WINDOW] [TIMEOUT <seconds>])
#   WINDOW: the test needs a real X server (run by scripts/test under Xvfb with a
#           compositing manager); it gets QT_QPA_PLATFORM=xcb and the "window" label.
#   Every other test runs headless on the offscreen platform.
#   TIMEOUT: seconds before ctest stops the test (120 unless given).
function(hushwend_add_test name)
  cmake_parse_arguments(T "WINDOW" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test hushwend_testsupport ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(T_WINDOW)
    # Window tests share one X server and its pointer: never run two at once.
    set_tests_properties(${name} PROPERTIES LABELS window ENVIRONMENT "QT_QPA_PLATFORM=xcb"
                                            RESOURCE_LOCK x11display)
  else()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# hushwend_add_subsystem(<target> URI <Qml.Uri> [EXCLUDE <file>...] [LIBS ...] [RESOURCES ...])
#   One static library from every .h/.cpp in the folder (several developers can
#   add files to one folder without touching this list) and, when URI is given,
#   a static QML module with every .qml file in it. The program links the
#   module's plugin and imports it (see Quorril/app). EXCLUDE names files of the
#   folder that are not part of the library (the program's main.cpp).
function(hushwend_add_subsystem target)
  cmake_parse_arguments(S "" "URI" "EXCLUDE;LIBS;RESOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(excluded ${S_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  qt_add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/Quorril)
  target_link_libraries(${target} PUBLIC quorril_foundation ${S_LIBS})
  if(S_URI)
    file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
    string(REPLACE "." "/" uri_path ${S_URI})
    # rcc compresses a module's qmldir with zstd when it can, and reading it
    # back keeps zstd's decoder resident from the first frame on (0.2 MiB);
    # zlib's is in use anyway for the artwork. Qt 6.4's qt_add_qml_module
    # passes no rcc options, but its resource step reads this switch.
    set(QT_FEATURE_zstd OFF)
    qt_add_qml_module(${target}
      URI ${S_URI}
      VERSION 1.0
      OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
      QML_FILES ${qml_files}
      RESOURCES ${S_RESOURCES}
      NO_PLUGIN_OPTIONAL)
    set_property(GLOBAL APPEND PROPERTY HUSHWEND_QML_PLUGINS ${target}plugin)
  endif()
endfunction()

# Shared build helpers.

# Test programs link with lld where it is installed: each one carries the
# debug information of every library it links, and ld.bfd takes about three
# times as long over it.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld HUSHWEND_HAVE_LLD)

# hushwend_add_test(<name> SOURCES ... [LIBS ...] [WINDOW] [TIMEOUT <seconds>])
#   WINDOW: the test needs a real X server (run by scripts/test under Xvfb with a
#           compositing manager); it gets QT_QPA_PLATFORM=xcb and the "window" label.
#   Every other test runs headless on the offscreen platform.
#   TIMEOUT: seconds before ctest stops the test (120 unless given).
option(HUSHWEND_TEST_PCH "Test programs share one precompiled header (tests/support/TestPrecompiled.h)" ON)
function(hushwend_add_test name)
  cmake_parse_arguments(T "WINDOW" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test hushwend_testsupport ${T_LIBS})
  if(HUSHWEND_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM hushwend_testpch)
    # Tests include their own moc output, which leaves the generated file
    # empty or small; loading the precompiled header for it took seconds.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(HUSHWEND_HAVE_LLD)
    target_link_options(${name} PRIVATE -fuse-ld=lld)
  endif()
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

# hushwend_add_window_manager_test(<name> <window test program> <test function>...)
#   Runs the named functions of a WINDOW test program once more, on an X server
#   of their own under a real window manager (tests/support/with-window-manager),
#   for what only a window manager decides. The suite's shared display has none.
function(hushwend_add_window_manager_test name program)
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-window-manager $<TARGET_FILE:${program}> ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS window ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120)
endfunction()

# Unity builds. Every source of ours reads 100k-160k lines of Qt and standard
# library headers, many times its own length, and GCC spends much of a
# compile on them. A library's sources are therefore compiled in batches,
# each batch one translation unit that reads the headers once (the test
# programs, one source each, share a precompiled header instead:
# tests/CMakeLists.txt). Names in a source's anonymous namespace must be
# unique within its library. -DHUSHWEND_UNITY_BUILD=OFF compiles every
# source on its own.
option(HUSHWEND_UNITY_BUILD "Compile each library's sources in batches" ON)
set(HUSHWEND_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch in a unity build")

# hushwend_compile_in_batches(<target>): a library of ours, compiled as above.
function(hushwend_compile_in_batches target)
  if(HUSHWEND_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HUSHWEND_UNITY_BATCH_SIZE})
    # A source included into a batch counts as a header to GCC, which then
    # warns about every coroutine frame that holds a type of its anonymous
    # namespace; the frame stays in that batch, so the warning is noise here.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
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
  hushwend_compile_in_batches(${target})
  if(S_URI)
    file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.qml)
    string(REPLACE "." "/" uri_path ${S_URI})
    # rcc compresses a module's qmldir with zstd when it can, and reading it
    # back keeps zstd's decoder resident from the first frame on (0.2 MiB);
    # zlib's is in use anyway for the artwork. Qt 6.4's qt_add_qml_module
    # passes no rcc options, but its resource step reads this switch.
    set(QT_FEATURE_zstd OFF)
    # A module declares the modules its C++ types build on, QtQuick and the
    # QML modules of the libraries it links, so that the QML checker and the
    # compiler know every base class and property type it exposes.
    set(qml_dependencies QtQuick)
    foreach(lib ${S_LIBS})
      get_property(dependency_uri GLOBAL PROPERTY HUSHWEND_QML_URI_${lib})
      if(dependency_uri)
        list(APPEND qml_dependencies ${dependency_uri})
      endif()
    endforeach()
    qt_add_qml_module(${target}
      URI ${S_URI}
      VERSION 1.0
      OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
      QML_FILES ${qml_files}
      RESOURCES ${S_RESOURCES}
      DEPENDENCIES ${qml_dependencies}
      NO_PLUGIN_OPTIONAL)
    set_property(GLOBAL PROPERTY HUSHWEND_QML_URI_${target} ${S_URI})
    set_property(GLOBAL APPEND PROPERTY HUSHWEND_QML_PLUGINS ${target}plugin)
  endif()
endfunction()

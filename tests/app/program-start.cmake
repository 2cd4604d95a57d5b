# Starts the built program against the local service, under the X server that
# scripts/test provides, and ends it with SIGTERM.
if(TARGET hushwend AND TARGET hushwend_localservice)
  hushwend_add_test(tst_program_start WINDOW
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_program_start.cpp
    LIBS hushwend_localservice)
  target_compile_definitions(tst_program_start PRIVATE HUSHWEND_PROGRAM="$<TARGET_FILE:hushwend>")
  add_dependencies(tst_program_start hushwend)
endif()

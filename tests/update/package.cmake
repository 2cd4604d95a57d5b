if(TARGET hushwend-update-package)
  hushwend_add_test(tst_update_package_tool
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updatepackagetool.cpp ${CMAKE_CURRENT_LIST_DIR}/UpdatePackageFixture.h
                    LIBS quorril_update hushwend_updatepackaging)
  target_compile_definitions(tst_update_package_tool PRIVATE
                             HUSHWEND_UPDATE_PACKAGE_TOOL="$<TARGET_FILE:hushwend-update-package>")
  add_dependencies(tst_update_package_tool hushwend-update-package)
endif()

# Compiles every QML file of every module the program imports.
if(TARGET hushwend)
  get_property(hushwend_qml_plugins GLOBAL PROPERTY HUSHWEND_QML_PLUGINS)
  hushwend_add_test(tst_qml_compile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qml_compile.cpp
    LIBS Qt6::Qml ${hushwend_qml_plugins})
  target_include_directories(tst_qml_compile PRIVATE ${PROJECT_BINARY_DIR}/Quorril/app)
endif()

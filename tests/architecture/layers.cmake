# Dependencies between the folders of Quorril/ point one way, in the order of
# cmake/HushwendLayers.cmake: tst_layers reads every quoted include, every
# import of a Quorril QML module and every link between our libraries, and
# fails on one that points to a later folder.

# The links are known here, at configure time: write them down for the test.
function(hushwend_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    hushwend_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(hushwend_folder_of target out)
  set(${out} "" PARENT_SCOPE)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/Quorril ${dir})
  if(rel MATCHES "^\\.\\." OR rel STREQUAL "")
    return()
  endif()
  string(REGEX REPLACE "/.*" "" folder "${rel}")
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

hushwend_collect_targets(${PROJECT_SOURCE_DIR}/Quorril hushwend_layer_targets)
set(hushwend_links "")
foreach(target ${hushwend_layer_targets})
  hushwend_folder_of(${target} from)
  get_target_property(type ${target} TYPE)
  if(NOT from OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
    continue()
  endif()
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(NOT libs)
    continue()
  endif()
  foreach(lib ${libs})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "[$<>]")
      continue()
    endif()
    hushwend_folder_of(${lib} to)
    if(to AND NOT to STREQUAL from)
      string(APPEND hushwend_links "${from} ${to} ${target} ${lib}\n")
    endif()
  endforeach()
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/layer-links.txt "${hushwend_links}")

add_test(NAME tst_layers
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DLINKS_FILE=${CMAKE_CURRENT_BINARY_DIR}/layer-links.txt
                 -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)

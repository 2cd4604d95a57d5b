# cmake -DSOURCE_DIR=<repository> -P CheckTypeScale.cmake (run as tst_type_scale)
# Text is drawn in the sizes of the theme's type scale: a view outside the kit
# (Quorril/ui) names a step (`VantelleConversationTheme.bodySize`) or a property of its
# own, never a number. Fails on a font's pixelSize or pointSize bound to an
# expression with a number literal in it.
file(GLOB_RECURSE views RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/Quorril/*.qml)
list(FILTER views EXCLUDE REGEX "^Quorril/ui/")
set(problems "")
foreach(view ${views})
  file(STRINGS ${SOURCE_DIR}/${view} lines)
  foreach(line ${lines})
    string(REGEX MATCHALL "(pixelSize|pointSize)[ \t]*:[^;]*[ \t:?(+*/-][0-9][^;]*" found "${line}")
    foreach(binding ${found})
      string(APPEND problems "  ${view}: ${binding}\n")
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Font sizes outside the theme's type scale:\n${problems}")
endif()
list(LENGTH views count)
message(STATUS "${count} views size their text from the theme")

# cmake -DSOURCE_DIR=<repository> -P CheckFrameRule.cmake (run as tst_frame_rule)
# Every animation of the program advances on the paced animation driver, at
# most 24 times a second, and only while someone can see it. Fails on QML that
# would break that:
# - elements that draw on their own schedule (animators and Qt's busy
#   indicator ask for the next frame straight after each frame);
# - an endless animation or a repeating timer in a file that never asks
#   FramePacing whether it may run.
file(GLOB_RECURSE views RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/Quorril/*.qml)
set(problems "")
foreach(view ${views})
  file(READ ${SOURCE_DIR}/${view} text)
  string(REGEX MATCHALL "[A-Za-z]*(Animator|BusyIndicator|AnimatedImage|AnimatedSprite|FrameAnimation)[ \t]*({|on[ \t])" found "${text}")
  foreach(element ${found})
    string(APPEND problems "  ${view}: ${element} draws outside the paced animation driver\n")
  endforeach()
  if(text MATCHES "Animation\\.Infinite|repeat:[ \t]*true" AND NOT text MATCHES "FramePacing\\.running")
    string(APPEND problems "  ${view}: runs without end but never asks FramePacing.running\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "Views against the frame rule:\n${problems}")
endif()
list(LENGTH views count)
message(STATUS "${count} views follow the frame rule")

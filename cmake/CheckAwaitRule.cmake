# cmake -DSOURCE_DIR=<repository> -P CheckAwaitRule.cmake (run as tst_await_rule)
# A task is awaited into a named value, never inside a condition or beside a
# && or || (GCC 12 resumed an already freed frame in `if (!co_await f())`).
# Fails on a co_await that, with every closed bracket group taken out of its
# statement, still stands in an open if/while/for condition or has a logical
# operator before it or after it, and on a raw qCoro(sender, signal) wait
# outside foundation. SOURCE_DIR defaults to the repository;
# tst_await_rule_probe points it at files the rule must refuse.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/Quorril/*.cpp ${SOURCE_DIR}/Quorril/*.h)
# Takes out every closed bracket group, innermost first.
function(hushwend_flatten out text)
  set(previous "")
  while(NOT text STREQUAL previous)
    set(previous "${text}")
    string(REGEX REPLACE "\\([^()]*\\)" "_" text "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(problems "")
set(awaits 0)
foreach(source ${sources})
  file(READ ${SOURCE_DIR}/${source} text)
  if(NOT text MATCHES "co_await")
    continue()
  endif()
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  # Outside foundation a signal is awaited through SignalWait.h, whose wait
  # also ends when the sender goes, never with a raw qCoro(sender, signal).
  if(NOT source MATCHES "^Quorril/foundation/")
    string(REGEX MATCHALL "qCoro\\([^();]*,[^();]*\\)" raws "${text}")
    foreach(raw ${raws})
      string(APPEND problems "  ${source}: raw signal wait ${raw}\n")
    endforeach()
  endif()
  # Square brackets would group list items in CMake; they play no part here.
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  # Each statement up to its end or its first brace (a lambda's body is a
  # statement of its own); each await in it is judged by the text before it
  # and the text after it, each with its own closed bracket groups taken out.
  string(REGEX MATCHALL "[^;{}]*co_await[^;{}]*" statements "${text}")
  foreach(statement ${statements})
    set(rest "${statement}")
    set(before "")
    string(FIND "${rest}" "co_await" at)
    while(at GREATER -1)
      math(EXPR awaits "${awaits} + 1")
      math(EXPR past "${at} + 8")
      string(SUBSTRING "${rest}" 0 ${past} head)
      string(APPEND before "${head}")
      string(SUBSTRING "${rest}" ${past} -1 rest)
      hushwend_flatten(flatBefore "${before}")
      hushwend_flatten(flatAfter "${rest}")
      # After the await, a bracket still open is an argument list cut by a
      # lambda's brace: what follows belongs to that list, not to the await.
      string(REGEX REPLACE "\\(.*" "" flatAfter "${flatAfter}")
      if(flatBefore MATCHES "(^|[^A-Za-z0-9_])(if|while|for)[ \t\n]*\\("
         OR "${flatBefore} ${flatAfter} " MATCHES "[ \t\n](&&|\\|\\|)[ \t\n]")
        string(REGEX REPLACE "^[ \t\n]+" "" shown "${statement}")
        string(REGEX REPLACE "[ \t\n]+" " " shown "${shown}")
        string(APPEND problems "  ${source}: ${shown}\n")
        break()
      endif()
      string(FIND "${rest}" "co_await" at)
    endwhile()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Await into a named value, not inside a condition or beside && or ||, "
                      "and wait for signals with emittedOrGone or nextEmission:\n${problems}")
endif()
message(STATUS "${awaits} awaits follow the await rule")

# Checks that every connection to a lambda or other functor names a context
# object: `connect(sender, &Sender::signal, context, [..] {..})`, never the
# three-argument form `connect(sender, &Sender::signal, [..] {..})`. Without
# a context the connection lives as long as the sender, so the functor can
# run after what it captured is gone, and always on the sender's thread.
#
#   cmake -DROOT=<source tree> -DFOLDERS="core;Velmora;tests;bench" [-DALLOWED=<files>] -P CheckConnectContexts.cmake
#
# ALLOWED lists files (relative to ROOT) that are not read: the scan's own
# fixture. Fails naming each file and the start of each such call.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DFOLDERS=<folders> -P CheckConnectContexts.cmake")
endif()

set(space "[ \t\r\n]*")
# The sender: anything up to the first top-level comma, calls (two deep)
# included.
set(sender "([^,;(){}]|\\(([^()]|\\([^()]*\\))*\\))+")
# A signal named by address, then a lambda or a functor's bare name that
# ends the call. Square brackets would group a CMake list: a lambda's
# opening one is read as a word.
set(lambda "<lambda>")
set(pattern "(^|[^A-Za-z_0-9])connect\\(${space}${sender},${space}&[A-Za-z_0-9:]+${space},${space}(${lambda}|[A-Za-z_][A-Za-z_0-9]*${space}\\))")
set(problems)
set(checked 0)
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file ${files})
    if(file IN_LIST ALLOWED)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(READ ${ROOT}/${file} text)
    string(REPLACE "[" "${lambda}" text "${text}")
    string(REPLACE "]" ">" text "${text}")
    string(REPLACE ";" "," text "${text}")
    string(REGEX MATCHALL "${pattern}" calls "${text}")
    foreach(call ${calls})
      string(REGEX REPLACE "${space}\n${space}" " " call "${call}")
      string(FIND "${call}" "connect(" at)
      string(SUBSTRING "${call}" ${at} -1 call)
      list(APPEND problems "${file}: ${call}")
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  foreach(problem ${problems})
    message("${problem}")
  endforeach()
  message("connections: ${count} without a context object; pass the object whose lifetime bounds the "
          "functor's captures (often the sender itself) before the functor")
  message(FATAL_ERROR "connection check failed")
endif()
message("connections: ${checked} files checked, every functor has a context")

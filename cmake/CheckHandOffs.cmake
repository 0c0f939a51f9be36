# Checks that work finished on another thread comes back through our own
# hand-off (core/foundation/Pending.h) only: no QFuture, QPromise,
# QFutureWatcher, QtFuture or QtConcurrent anywhere in the given folders.
# Qt 6.4's continuations run inline on a finished future and can run twice
# when attached while another thread finishes it.
#
#   cmake -DROOT=<source tree> -DFOLDERS="core;Velmora;tests;bench" [-DALLOWED=<files>] -P CheckHandOffs.cmake
#
# ALLOWED lists files (relative to ROOT) that may name them: the hand-off
# itself says why it exists. Fails naming each file and line.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DFOLDERS=<folders> -P CheckHandOffs.cmake")
endif()

set(pattern "QFuture|QPromise|QtFuture|QtConcurrent")
set(problems)
set(checked 0)
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(file ${files})
    if(file IN_LIST ALLOWED)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${ROOT}/${file} lines REGEX "${pattern}")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      list(APPEND problems "${file}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  foreach(problem ${problems})
    message("${problem}")
  endforeach()
  message("hand-offs: ${count} use(s) of Qt's futures; hand work back with Pending and Promise "
          "(core/foundation/Pending.h)")
  message(FATAL_ERROR "hand-off check failed")
endif()
message("hand-offs: ${checked} files checked, none uses Qt's futures")

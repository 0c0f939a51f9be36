# Checks that every C++ file of the tree follows .clang-format, so the style
# holds without anyone's editor having to agree.
#
#   cmake -DROOT=<source tree> -DFOLDERS="core;Velmora;tests;bench" -DCLANG_FORMAT=<program> -P CheckFormat.cmake
#
# Fails naming each file that clang-format would change; `make format`
# rewrites them.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DFOLDERS=<folders> -DCLANG_FORMAT=<program> -P CheckFormat.cmake")
endif()
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format was not found: scripts/setup.sh installs it")
endif()

set(files)
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  list(APPEND files ${found})
endforeach()
# The scans' fixtures are samples of code as people might write it.
list(FILTER files EXCLUDE REGEX "/fixture/")
list(LENGTH files count)

# One file per line on failure: clang-format's own diagnostics say where.
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
                WORKING_DIRECTORY ${ROOT}
                RESULT_VARIABLE result
                ERROR_VARIABLE diagnostics)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n:]+:[0-9]+:[0-9]+: error" places "${diagnostics}")
  set(named)
  foreach(place ${places})
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${place}")
    list(APPEND named ${file})
  endforeach()
  list(REMOVE_DUPLICATES named)
  list(JOIN named "\n  " listed)
  message(FATAL_ERROR "files clang-format would change (run `make format`):\n  ${listed}")
endif()
message(STATUS "${count} files follow .clang-format")

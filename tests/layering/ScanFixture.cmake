# The layering scan on a small tree (fixture/) whose table says "high" may
# use "low": it must fail on exactly the lower library's upward include and
# the file no library holds, and pass over every allowed include.
#   cmake -DCHECK=<CheckLayering.cmake> -DFIXTURE=<fixture folder> -P ScanFixture.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DTABLE=${FIXTURE}/table.cmake -DROOT=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

set(failures)
if(result EQUAL 0)
  list(APPEND failures "the scan passed a tree with a bad include")
endif()
foreach(expected
    "core/low/Upward.h: includes \"core/high/High.h\" of high, which low may not use (it may use: nothing)"
    "core/stray/Stray.h: belongs to no library"
    "layering: 2 problem(s)")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND failures "missing: ${expected}")
  endif()
endforeach()
foreach(allowed "core/low/Low.cpp:" "core/low/Low.h:" "core/high/High.h:" "core/high/High.cpp:" "not/ours.h")
  string(FIND "${output}" "${allowed}" at)
  if(NOT at EQUAL -1)
    list(APPEND failures "reported an allowed file or include: ${allowed}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}\n--- the scan said:\n${output}")
endif()
message("the scan fails on the bad include and the stray file, and only on them")

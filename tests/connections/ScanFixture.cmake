# The connection scan on a small tree (fixture/): it must fail on exactly
# the three calls without a context, and pass over those with one.
#   cmake -DCHECK=<CheckConnectContexts.cmake> -DFIXTURE=<fixture folder> -P ScanFixture.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DFOLDERS=core -P ${CHECK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

set(failures)
if(result EQUAL 0)
  list(APPEND failures "the scan passed a tree with connections without a context")
endif()
foreach(expected "core/sample/Loose.cpp: connect(&timer, &QTimer::timeout, <lambda>"
                 "core/sample/Loose.cpp: connect(owner->findChild<QTimer*>(QString()), &QTimer::timeout, <lambda>"
                 "core/sample/Loose.cpp: connect(&timer, &QTimer::timeout, tick)"
                 "connections: 3 without a context")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND failures "missing: ${expected}")
  endif()
endforeach()
string(FIND "${output}" "Held.cpp" at)
if(NOT at EQUAL -1)
  list(APPEND failures "reported a connection with a context")
endif()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}\n--- the scan said:\n${output}")
endif()
message("the scan fails on the connections without a context, and only on them")

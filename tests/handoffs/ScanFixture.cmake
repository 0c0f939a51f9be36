# The hand-off scan on a small tree (fixture/): it must fail on exactly the
# file that uses QFuture, and pass over the one that uses Pending.
#   cmake -DCHECK=<CheckHandOffs.cmake> -DFIXTURE=<fixture folder> -P ScanFixture.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -DFOLDERS=core -P ${CHECK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

set(failures)
if(result EQUAL 0)
  list(APPEND failures "the scan passed a tree that uses QFuture")
endif()
foreach(expected "core/sample/Finished.cpp: #include <QFuture>"
                 "core/sample/Finished.cpp: void attach(QFuture<int> future, QObject* context) {"
                 "hand-offs: 2 use(s)")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND failures "missing: ${expected}")
  endif()
endforeach()
string(FIND "${output}" "Handed.cpp" at)
if(NOT at EQUAL -1)
  list(APPEND failures "reported the file that uses Pending")
endif()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}\n--- the scan said:\n${output}")
endif()
message("the scan fails on the QFuture uses, and only on them")

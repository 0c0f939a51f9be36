# Configures (once) and builds the fuzz targets with clang and libFuzzer
# (fuzz/CMakeLists.txt) in BINARY, with JOBS compile jobs; run by the
# fuzz_mutating.build test, so `make test` compiles the long-run build too.
#   cmake -DSOURCE=<fuzz folder> -DBINARY=<folder> -DJOBS=<n> [-DLAUNCHER=ccache] -P BuildMutating.cmake
if(NOT EXISTS ${BINARY}/build.ninja)
  set(launcher)
  if(LAUNCHER)
    set(launcher -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
  endif()
  # Unoptimised, with line tables only: it compiles in a third of the long
  # runs' build's time, and a few seconds' run needs no more.
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_C_COMPILER=clang
                          -DCMAKE_CXX_COMPILER=clang++ ${launcher} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -gline-tables-only -DNDEBUG"
                          "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -gline-tables-only -DNDEBUG"
                  RESULT_VARIABLE configured)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "The fuzz targets' clang build could not be configured")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j ${JOBS} RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "The fuzz targets' clang build failed")
endif()

include(GoogleTest)

# velmora_add_test(<name> SOURCES <files...> [LIBS <targets...>])
# One executable per folder keeps links few; tests are discovered when ctest runs.
function(velmora_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock velmora_warnings)
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/Printers.h)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# velmora_add_bench(<name> SOURCES <files...> [LIBS <targets...>])
# Benchmarks are built with the tests and run once each by ctest as a smoke test;
# `make bench` runs them with real timings.
function(velmora_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark velmora_warnings)
  add_test(NAME smoke.${name} COMMAND ${name} --benchmark_min_time=0)
  set_tests_properties(smoke.${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMORA_BENCH_SMOKE=1")
endfunction()

include(GoogleTest)

# The tests' precompiled headers: their layer's, GoogleTest and the printers
# force-included in every test (tests/support/Printers.h).
velmora_pch_donor(velmora_pch_test_core HEADERS ${VELMORA_PCH_CORE_HEADERS} ${VELMORA_PCH_TEST_HEADERS}
  LINKS Qt6::Core GTest::gtest)
velmora_pch_donor(velmora_pch_test_app HEADERS ${VELMORA_PCH_APP_HEADERS} ${VELMORA_PCH_TEST_HEADERS}
  LINKS Qt6::Widgets Qt6::DBus GTest::gtest)

# Tests are compiled at -O1 in the optimised builds: what they exercise is in
# the libraries, compiled at -O2, and -O2's extra passes over a test batch's
# assertions and fixtures cost about a seventh of its compile time. Their
# precompiled headers are built at the same level.
set(VELMORA_TEST_OPTIMIZATION $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
if(TARGET velmora_pch_test_core)
  target_compile_options(velmora_pch_test_core PRIVATE ${VELMORA_TEST_OPTIMIZATION})
  target_compile_options(velmora_pch_test_app PRIVATE ${VELMORA_TEST_OPTIMIZATION})
endif()

# velmora_add_test(<name> SOURCES <files...> [LIBS <targets...>] [PCH <donor>])
# One executable per folder keeps links few; tests are discovered when ctest runs,
# each labelled with its executable's name (`ctest -L test_Velmora_journeys`).
function(velmora_add_test name)
  cmake_parse_arguments(ARG "" "PCH" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The program loads libzip and OpenSSL at their first call; tests make
  # their archives and signatures with them directly.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock velmora_warnings
    PkgConfig::LIBZIP OpenSSL::Crypto)
  target_compile_options(${name} PRIVATE ${VELMORA_TEST_OPTIMIZATION})
  if(VELMORA_PRECOMPILED_HEADERS AND ARG_PCH)
    velmora_speed_up(${name} PCH ${ARG_PCH} UNITY 16)
  else()
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/Printers.h)

  endif()
  if(CMAKE_BUILD_TYPE STREQUAL "Tsan")
    # Keeps ThreadSanitizer's view of a thread whole after it starts a child
    # process (see the file).
    set(child_processes ${PROJECT_SOURCE_DIR}/tests/support/TsanChildProcesses.cpp)
    target_sources(${name} PRIVATE ${child_processes})
    set_source_files_properties(${child_processes} PROPERTIES
      SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name})
endfunction()

# velmora_add_bench(<name> SOURCES <files...> [LIBS <targets...>] [PCH <donor>])
# Benchmarks are built with the tests and run once each by ctest as a smoke test;
# `make bench` runs them with real timings.
function(velmora_add_bench name)
  cmake_parse_arguments(ARG "" "PCH" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Generated exports are ZIP archives, made with libzip directly.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark velmora_warnings PkgConfig::LIBZIP
    OpenSSL::Crypto)
  velmora_speed_up(${name} PCH ${ARG_PCH})
  add_test(NAME smoke.${name} COMMAND ${name} --benchmark_min_time=0)
  set_tests_properties(smoke.${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMORA_BENCH_SMOKE=1")
endfunction()

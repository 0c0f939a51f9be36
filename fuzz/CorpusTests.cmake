# Every fuzz target built by the ordinary build with the ordinary compiler,
# linked to the project's libraries and to CorpusDriver.cpp instead of
# libFuzzer, and run once over its seeds (fuzz/corpus/<seeds>) as a test of
# its own, so none can stop building or fail on its seeds unnoticed. The
# clang build in fuzz/CMakeLists.txt builds the same targets with libFuzzer
# for long runs.
#   velmora_fuzz_seed_test(<target> <seeds folder> <libraries...>)
function(velmora_fuzz_seed_test target seeds)
  add_executable(fuzz_${target} ${PROJECT_SOURCE_DIR}/fuzz/${target}.cpp ${PROJECT_SOURCE_DIR}/fuzz/CorpusDriver.cpp)
  target_link_libraries(fuzz_${target} PRIVATE ${ARGN} velmora_warnings)
  add_test(NAME fuzz_seeds.${target} COMMAND fuzz_${target} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${seeds})
  set_tests_properties(fuzz_seeds.${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

velmora_fuzz_seed_test(HtmlReaderFuzz html velmora_core_interchange velmora_core_import)
velmora_fuzz_seed_test(MarkdownReaderFuzz markdown velmora_core_interchange velmora_core_import)
velmora_fuzz_seed_test(NotionZipFuzz notion-zip velmora_core_import)
velmora_fuzz_seed_test(NotionCsvFuzz notion-csv velmora_core_import)
velmora_fuzz_seed_test(NotionHtmlPageFuzz notion-html velmora_core_import)
velmora_fuzz_seed_test(RtfReaderFuzz rtf velmora_core_interchange)
velmora_fuzz_seed_test(ClipboardBlocksFuzz clipboard-blocks velmora_core_interchange velmora_core_dates)
velmora_fuzz_seed_test(DateParseFuzz date-parse velmora_core_dates_records)
velmora_fuzz_seed_test(UpdateFeedFuzz update-feed velmora_shell_updates)
velmora_fuzz_seed_test(TaskListStateFuzz task-list-state velmora_tasks)
velmora_fuzz_seed_test(ThumbnailFuzz thumbnail velmora_blocks Qt6::Gui)
velmora_fuzz_seed_test(LinkDetectorFuzz link-detector velmora_links)
velmora_fuzz_seed_test(PageTitleFuzz page-title velmora_links)
velmora_fuzz_seed_test(LinkMetadataCacheFuzz link-metadata-cache velmora_links)
velmora_fuzz_seed_test(SyncServiceRequestFuzz sync-service-request velmora_sync_service)

# The same targets built with clang and libFuzzer (fuzz/CMakeLists.txt) in
# <build>/fuzz-mutating, when this machine has clang's libFuzzer
# (scripts/setup.sh installs it): the build is a test of its own
# (fuzz_mutating.build), and each target then runs mutating its seeds for
# VELMORA_FUZZ_SECONDS (fuzz_mutating.<target>), so the long-run build
# can't stop compiling unnoticed and each target's mutation is seen to run
# clean. What a run finds is left in <build>/fuzz-mutating/findings/.
set(VELMORA_FUZZ_SECONDS 10 CACHE STRING "How long each fuzz target runs mutating in the tests (0: not at all)")
find_program(VELMORA_FUZZ_CLANG clang++)
set(velmora_libfuzzer)
if(VELMORA_FUZZ_CLANG)
  execute_process(COMMAND ${VELMORA_FUZZ_CLANG} -print-file-name=libclang_rt.fuzzer-${CMAKE_SYSTEM_PROCESSOR}.a
                  OUTPUT_VARIABLE velmora_libfuzzer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(VELMORA_FUZZ_SECONDS GREATER 0 AND velmora_libfuzzer AND IS_ABSOLUTE "${velmora_libfuzzer}"
   AND EXISTS "${velmora_libfuzzer}")
  set(VELMORA_FUZZ_MUTATING_DIR ${CMAKE_BINARY_DIR}/fuzz-mutating)
  find_program(VELMORA_FUZZ_CCACHE ccache)
  add_test(NAME fuzz_mutating.build
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/fuzz -DBINARY=${VELMORA_FUZZ_MUTATING_DIR} -DJOBS=2
            -DLAUNCHER=${VELMORA_FUZZ_CCACHE} -P ${PROJECT_SOURCE_DIR}/fuzz/BuildMutating.cmake)
  set_tests_properties(fuzz_mutating.build PROPERTIES FIXTURES_SETUP velmora_fuzz_mutating TIMEOUT 3600
    PROCESSORS 2)
else()
  message(STATUS "No clang libFuzzer here: the fuzz targets run over their seeds only")
endif()

#   velmora_fuzz_mutating(<target> <seeds folder> <libFuzzer options...>)
function(velmora_fuzz_mutating target seeds)
  if(NOT VELMORA_FUZZ_MUTATING_DIR)
    return()
  endif()
  set(corpus ${VELMORA_FUZZ_MUTATING_DIR}/corpus/${target})
  set(findings ${VELMORA_FUZZ_MUTATING_DIR}/findings)
  file(MAKE_DIRECTORY ${corpus} ${findings})
  # The first folder takes what the run adds; the seeds are only read.
  add_test(NAME fuzz_mutating.${target}
    COMMAND ${VELMORA_FUZZ_MUTATING_DIR}/${target} ${corpus} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${seeds}
            -max_total_time=${VELMORA_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${findings}/${target}- ${ARGN})
  set_tests_properties(fuzz_mutating.${target} PROPERTIES FIXTURES_REQUIRED velmora_fuzz_mutating
    TIMEOUT 600 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/fuzz/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

set(velmora_fuzz_root ${PROJECT_SOURCE_DIR}/fuzz)
velmora_fuzz_mutating(HtmlReaderFuzz html -max_len=65536 -dict=${velmora_fuzz_root}/html.dict)
velmora_fuzz_mutating(MarkdownReaderFuzz markdown -max_len=65536 -dict=${velmora_fuzz_root}/markdown.dict)
velmora_fuzz_mutating(NotionZipFuzz notion-zip -max_len=65536)
velmora_fuzz_mutating(NotionCsvFuzz notion-csv -max_len=65536)
velmora_fuzz_mutating(NotionHtmlPageFuzz notion-html -max_len=65536 -dict=${velmora_fuzz_root}/html.dict)
velmora_fuzz_mutating(RtfReaderFuzz rtf -max_len=65536 -dict=${velmora_fuzz_root}/rtf.dict)
velmora_fuzz_mutating(ClipboardBlocksFuzz clipboard-blocks -max_len=65536)
velmora_fuzz_mutating(DateParseFuzz date-parse -max_len=256)
velmora_fuzz_mutating(UpdateFeedFuzz update-feed -max_len=4096)
velmora_fuzz_mutating(TaskListStateFuzz task-list-state -max_len=4096)
velmora_fuzz_mutating(ThumbnailFuzz thumbnail -max_len=65536)
velmora_fuzz_mutating(LinkDetectorFuzz link-detector -max_len=4096)
velmora_fuzz_mutating(PageTitleFuzz page-title -max_len=65536)
velmora_fuzz_mutating(LinkMetadataCacheFuzz link-metadata-cache -max_len=65536)
velmora_fuzz_mutating(SyncServiceRequestFuzz sync-service-request -max_len=200000)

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

// The Notion import's library half on the generated 10k-thought / 100k-block
// library (BenchLibrary.h) and generated plans (NotionPlanGenerator.h).
// Budgets: merging a 5,000-page plan < 150 ms; the repair scan of a library
// with 10,000 imported thoughts that need no file read < 10 ms; the
// imported-page lookup's fallback walk < 2 ms. With VELMORA_BENCH_SMOKE set
// the plans and the imported thoughts are a fiftieth of their size.
#include "bench/support/BenchLibrary.h"
#include "bench/support/NotionPlanGenerator.h"
#include "core/history/EntryComputation.h"
#include "core/import/NotionDescriptionRepair.h"
#include "core/import/NotionImportMerge.h"
#include "core/import/NotionImportedPages.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

int scaled(int count) {
  return std::getenv("VELMORA_BENCH_SMOKE") ? std::max(1, count / 50) : count;
}

QSet<QString> allPages(const NotionImportPlan& plan) {
  QSet<QString> ids;
  for (const NotionImportPage& page : plan.pages) ids.insert(page.id);
  return ids;
}

const NotionImportPlan& plan5000() {
  static const NotionImportPlan plan = testplan::generatePlan({.pages = scaled(5000), .seed = 11});
  return plan;
}

// The generated library with 10,000 pages imported by an old conversion: each
// begins with its first paragraph of text, so none needs its page file.
const Collection& libraryWithOldImports() {
  static const Collection library = [] {
    const NotionImportPlan plan = testplan::generatePlan({.pages = scaled(10000), .paragraphsPerPage = 3, .seed = 12});
    Collection merged = NotionImportMerge::apply(plan, allPages(plan), benchLibrary(), Timestamp{1}).collection;
    for (const NotionImportPage& page : plan.pages) {
      Thought thought = *merged.thoughts.find(page.thoughtID());
      thought.importedSource->conversionVersion = 1;
      merged.thoughts.set(thought.id, thought);
    }
    return merged;
  }();
  return library;
}

void BM_Merge5000Pages(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const NotionImportPlan& plan = plan5000();
  const QSet<QString> selected = allPages(plan);
  int imported = 0;
  for (auto _ : state) {
    auto result = std::make_unique<NotionImportResult>(NotionImportMerge::apply(plan, selected, library, Timestamp{1}));
    imported = result->imported;
    // The library it made lives on in the store: letting it go is not the merge's cost.
    state.PauseTiming();
    result.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = imported;
}
BENCHMARK(BM_Merge5000Pages)->Unit(benchmark::kMillisecond);

// The undo step of that merge, as the commit builds it.
void BM_ImportStep5000Pages(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const NotionImportPlan& plan = plan5000();
  const Collection merged = NotionImportMerge::apply(plan, allPages(plan), library, Timestamp{1}).collection;
  std::size_t blocks = 0;
  for (auto _ : state) {
    auto step = std::make_unique<HistoryEntry>(
        historyEntryBetween(library, merged, QStringLiteral("Import from Notion"), std::nullopt, Timestamp{1}));
    blocks = step->blocks.size();
    state.PauseTiming();
    step.reset();
    state.ResumeTiming();
  }
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_ImportStep5000Pages)->Unit(benchmark::kMillisecond);

void BM_RepairScanWithoutFiles(benchmark::State& state) {
  const Collection& library = libraryWithOldImports();
  QTemporaryDir originals;
  std::size_t found = 0;
  for (auto _ : state) {
    const auto candidates = NotionImportRepair::candidates(library, originals.path());
    found = candidates.size();
    benchmark::DoNotOptimize(candidates);
  }
  state.counters["candidates"] = static_cast<double>(found);
  state.counters["thoughts"] = static_cast<double>(library.thoughts.size());
}
BENCHMARK(BM_RepairScanWithoutFiles)->Unit(benchmark::kMillisecond);

void BM_ImportedPageFallback(benchmark::State& state) {
  const Collection& library = libraryWithOldImports();
  // A page never imported: the direct look-up fails and every thought is walked.
  const QString missing = testplan::pageIDFor(99, 1);
  for (auto _ : state) benchmark::DoNotOptimize(NotionImportLookup::importedPage(library, missing));
}
BENCHMARK(BM_ImportedPageFallback)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Undo as the store runs it on the generated 10k-thought / 100k-block
// library: the entry of a typed character carried back, with the reference
// rebuild's passes read in parts on threads (ThreadedParts); and the rebuild
// alone the same way.
#include "Velmora/store/ThreadedParts.h"
#include "bench/support/BenchLibrary.h"
#include "core/history/EntryApplication.h"
#include "core/history/EntryComputation.h"
#include "core/model/ThoughtReferences.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

void BM_StoreUndoOneBlock(benchmark::State& state) {
  const Collection& after = benchLibraryAfterTyping();
  const HistoryEntry entry =
      historyEntryBetween(benchLibrary(), after, QStringLiteral("Typing"), std::nullopt, Timestamp{700000000.0});
  const ThreadedParts runner;
  for (auto _ : state) {
    std::optional<Collection> undone = applyHistoryEntry(entry, after, Traversal::undo, runner);
    if (!undone) {
      state.SkipWithError("the entry no longer fits");
      break;
    }
    benchmark::DoNotOptimize(undone);
    // Dropping the result is not part of undoing.
    state.PauseTiming();
    undone.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreUndoOneBlock)->Unit(benchmark::kMillisecond);

void BM_RebuildNativeReferencesInParts(benchmark::State& state) {
  const ThreadedParts runner;
  for (auto _ : state) {
    state.PauseTiming();
    Collection copy = benchLibrary();
    state.ResumeTiming();
    rebuildNativeReferences(copy, runner);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    copy = Collection();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RebuildNativeReferencesInParts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

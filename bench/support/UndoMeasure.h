#pragma once
// The undo measurements the core and the store benchmarks share: the entry of
// a typed character carried back onto the generated library (with the whole
// reference pass, or the touched one the store takes once its references are
// settled), and the whole-library reference rebuild alone, with the rebuild's
// passes run by the given runner.

#include "bench/support/BenchLibrary.h"
#include "core/history/EntryApplication.h"
#include "core/history/EntryComputation.h"
#include "core/model/ThoughtReferences.h"

#include <benchmark/benchmark.h>

namespace velmora {

inline void measureUndoOfTyping(benchmark::State& state, const PartRunner& runner,
                                ReferencePass pass = ReferencePass::whole) {
  const Collection& after = benchLibraryAfterTyping();
  const HistoryEntry entry =
      historyEntryBetween(benchLibrary(), after, QStringLiteral("Typing"), std::nullopt, Timestamp{700000000.0});
  for (auto _ : state) {
    std::optional<Collection> undone = applyHistoryEntry(entry, after, Traversal::undo, runner, pass);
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

inline void measureReferenceRebuild(benchmark::State& state, const PartRunner& runner) {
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

} // namespace velmora

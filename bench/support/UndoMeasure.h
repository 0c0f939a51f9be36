#pragma once
// The undo measurements the core and the store benchmarks share: the entry of
// a typed character carried back onto the generated library (with the whole
// reference pass, or the touched one the store takes once its references are
// settled), and the whole-library reference rebuild alone, with the rebuild's
// passes run by the given runner.

#include "bench/support/BenchLibrary.h"
#include "core/history/EntryApplication.h"
#include "core/history/EntryComputation.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/model/ThoughtReferences.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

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

// The undo of a new paragraph put in the middle of the long thought (a
// structural step: the thought's list and the location index change).
inline void measureUndoOfNewParagraph(benchmark::State& state, const PartRunner& runner, ReferencePass pass) {
  static const Collection after = [] {
    Collection edited = benchLibrary();
    const ContentRef ref = ContentRef::thought(benchLongThought().id);
    std::vector<Block> blocks = content(edited, ref);
    blocks.insert(blocks.begin() + std::ptrdiff_t(blocks.size() / 2), newEmptyParagraph());
    if (!replaceContent(edited, ref, std::move(blocks), Timestamp{700000000.0})) std::abort();
    return edited;
  }();
  const HistoryEntry entry =
      historyEntryBetween(benchLibrary(), after, QStringLiteral("Typing"), std::nullopt, Timestamp{700000000.0});
  for (auto _ : state) {
    std::optional<Collection> undone = applyHistoryEntry(entry, after, Traversal::undo, runner, pass);
    if (!undone) {
      state.SkipWithError("the entry no longer fits");
      break;
    }
    benchmark::DoNotOptimize(undone);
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

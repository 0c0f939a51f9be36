// The undo history on the generated 10k-thought / 100k-block library: the
// entry of a step (one changed block, and Return splitting a block of the
// 200-block thought) and carrying one entry back, reference rebuild included.
#include "bench/support/BenchLibrary.h"
#include "bench/support/UndoMeasure.h"
#include "core/history/EntryComputation.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace velmora;

namespace {

constexpr Timestamp kNow{700000000.0};

const Collection& library() {
  return benchLibrary();
}

// The library after Return in the middle of a block of the long thought.
const Collection& afterReturn() {
  static const Collection value = [] {
    Collection edited = library();
    const ContentRef ref = ContentRef::thought(benchLongThought().id);
    std::vector<Block> blocks = content(edited, ref);
    const std::size_t at = blocks.size() / 2;
    Block second = newEmptyParagraph();
    second.text = blocks[at].text.mid(blocks[at].text.size() / 2);
    blocks[at].text.truncate(blocks[at].text.size() / 2);
    blocks[at].marks.clear();
    blocks.insert(blocks.begin() + std::ptrdiff_t(at) + 1, std::move(second));
    if (!replaceContent(edited, ref, std::move(blocks), kNow)) std::abort();
    return edited;
  }();
  return value;
}

void BM_EntryForOneBlock(benchmark::State& state) {
  const Collection& before = library();
  const Collection& after = benchLibraryAfterTyping();
  for (auto _ : state) {
    HistoryEntry entry = historyEntryBetween(before, after, QStringLiteral("Typing"), std::nullopt, kNow);
    benchmark::DoNotOptimize(entry);
  }
}
BENCHMARK(BM_EntryForOneBlock)->Unit(benchmark::kMicrosecond);

void BM_EntryForReturn(benchmark::State& state) {
  const Collection& before = library();
  const Collection& after = afterReturn();
  std::size_t locations = 0;
  for (auto _ : state) {
    HistoryEntry entry = historyEntryBetween(before, after, QStringLiteral("Typing"), std::nullopt, kNow);
    locations = entry.blockLocations->size();
    benchmark::DoNotOptimize(entry);
  }
  state.counters["locationChanges"] = double(locations);
}
BENCHMARK(BM_EntryForReturn)->Unit(benchmark::kMicrosecond);

// Undo of a typed character: the entry carried back onto the library after
// it, ending in the whole-library reference rebuild, read in one part (the
// store's undo reads it in parts on threads: bench/Velmora/store/UndoBench).
void BM_UndoOneBlock(benchmark::State& state) {
  measureUndoOfTyping(state, SequentialParts());
}
BENCHMARK(BM_UndoOneBlock)->Unit(benchmark::kMillisecond);

// The same undo with the touched reference pass: only the thoughts the entry
// touches are reconciled.
void BM_UndoOneBlockTouched(benchmark::State& state) {
  measureUndoOfTyping(state, SequentialParts(), ReferencePass::touched);
}
BENCHMARK(BM_UndoOneBlockTouched)->Unit(benchmark::kMillisecond);

// A structural step undone: whole pass against touched (the long thought
// reconciled).
void BM_UndoNewParagraph(benchmark::State& state) {
  measureUndoOfNewParagraph(state, SequentialParts(), ReferencePass::whole);
}
BENCHMARK(BM_UndoNewParagraph)->Unit(benchmark::kMillisecond);
void BM_UndoNewParagraphTouched(benchmark::State& state) {
  measureUndoOfNewParagraph(state, SequentialParts(), ReferencePass::touched);
}
BENCHMARK(BM_UndoNewParagraphTouched)->Unit(benchmark::kMillisecond);

// The rebuild on its own, the whole-library part of every undo and redo.
void BM_RebuildNativeReferences(benchmark::State& state) {
  measureReferenceRebuild(state, SequentialParts());
}
BENCHMARK(BM_RebuildNativeReferences)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

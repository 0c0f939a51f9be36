// The sync projection on the generated 10k-thought / 100k-block library: the
// full projection, the incremental one at save time after typing one
// character and with nothing changed, a new thought of 10,000 blocks, and
// the join of two small registers.
#include "bench/support/BenchLibrary.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncIncrementalProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

// The full projection of the unedited library, made against an empty previous map on the first
// call and kept for the process. The benchmarks ask for it before their timed loops; asked for
// inside one, the first iteration would also pay for a whole projection.
const SyncTexts& libraryTexts() {
  static const SyncTexts texts = SyncProjection::entities(benchLibrary(), {}).value();
  return texts;
}

// No earlier library is passed, only earlier texts, and those come from this same library: a full
// pass whose input has not changed.
void BM_SyncFullProjection(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const SyncTexts& previous = libraryTexts();
  for (auto _ : state) {
    auto texts = SyncProjection::entities(library, previous);
    if (!texts) state.SkipWithError("projection failed");
    benchmark::DoNotOptimize(texts);
    // Freeing the map is not part of making it.
    state.PauseTiming();
    // Emptied while the clock is stopped, because the destructor at the end of the loop body would
    // run with it going again.
    texts = SyncTexts();
    state.ResumeTiming();
  }
  state.counters["keys"] = static_cast<double>(previous.size());
}
BENCHMARK(BM_SyncFullProjection)->Unit(benchmark::kMillisecond);

// The three arguments belong together: the previous texts must be those of the library passed as
// the earlier one, since the projection builds on both. Freeing the result counts in this figure,
// unlike in the full projection's.
void BM_SyncIncrementalAfterTyping(benchmark::State& state) {
  const Collection& before = benchLibrary();
  const Collection& after = benchLibraryAfterTyping();
  const SyncTexts& previous = libraryTexts();
  for (auto _ : state) {
    auto texts = SyncProjection::entities(after, previous, &before);
    if (!texts) state.SkipWithError("projection failed");
    benchmark::DoNotOptimize(texts);
  }
}
BENCHMARK(BM_SyncIncrementalAfterTyping)->Unit(benchmark::kMicrosecond);

void BM_SyncIncrementalInsertingABlock(benchmark::State& state) {
  const Collection& before = benchLibrary();
  // Static, because the benchmark library may call this function several times while it settles
  // the iteration count, and the library should be copied and edited once.
  static const Collection after = [&] {
    Collection edited = before;
    Thought thought = benchLongThought();
    Block block = Block::make(QStringLiteral("NEW-BLOCK"), BlockKind::paragraph, QStringLiteral("new"));
    // The thought must hold at least 100 blocks for this position to exist. The block at index 100
    // moves to 101 and each later one shifts by one, though only the new block and the thought are
    // set below.
    thought.blocks.insert(thought.blocks.begin() + 100, block.id);
    edited.blocks.set(block.id, block);
    edited.thoughts.set(thought.id, thought);
    return edited;
  }();
  const SyncTexts& previous = libraryTexts();
  for (auto _ : state) {
    auto texts = SyncProjection::entities(after, previous, &before);
    if (!texts) state.SkipWithError("projection failed");
    benchmark::DoNotOptimize(texts);
  }
}
BENCHMARK(BM_SyncIncrementalInsertingABlock)->Unit(benchmark::kMicrosecond);

void BM_SyncIncrementalNothingChanged(benchmark::State& state) {
  const Collection& library = benchLibrary();
  // A second object with equal contents, so the two collections differ in address but not in
  // value.
  const Collection copy = library;
  const SyncTexts& previous = libraryTexts();
  for (auto _ : state) {
    auto texts = SyncProjection::entities(copy, previous, &library);
    benchmark::DoNotOptimize(texts);
  }
}
BENCHMARK(BM_SyncIncrementalNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_SyncProjectANewThoughtOf10000Blocks(benchmark::State& state) {
  const Collection& before = benchLibrary();
  static const Collection after = [&] {
    Collection edited = before;
    Thought thought;
    thought.id = QStringLiteral("PASTED-PAGE");
    for (int i = 0; i < 10000; ++i) {
      Block block = Block::make(QStringLiteral("PASTED-%1").arg(i), BlockKind::paragraph,
                                QStringLiteral("Pasted paragraph %1").arg(i));
      // The id is copied into the list before the next line moves the block away.
      thought.blocks.push_back(block.id);
      edited.blocks.set(block.id, std::move(block));
    }
    edited.thoughts.set(thought.id, thought);
    return edited;
  }();
  const SyncTexts& previous = libraryTexts();
  std::int64_t placementBytes = 0;
  for (auto _ : state) {
    auto texts = SyncProjection::entities(after, previous, &before);
    if (!texts) state.SkipWithError("projection failed");
    state.PauseTiming();
    // Started over in each iteration, so the counter reports the placement texts of one projection
    // and not a sum that grows with the iteration count.
    placementBytes = 0;
    for (const QString& id : after.thoughts.find(QStringLiteral("PASTED-PAGE"))->blocks)
      placementBytes += texts->find(SyncProjection::placementKey(id))->toUtf8().size();
    state.ResumeTiming();
  }
  // Decimal megabytes: 2,500,000 bytes of UTF-8 would show as 2.5.
  state.counters["placementMB"] = static_cast<double>(placementBytes) / 1e6;
}
BENCHMARK(BM_SyncProjectANewThoughtOf10000Blocks)->Unit(benchmark::kMillisecond);

void BM_SyncJoinTwoRegisters(benchmark::State& state) {
  // All versions carry the same value, so they differ only in name and clock.
  auto version = [](const char* peer, std::int64_t counter, SyncClock clock) {
    return SyncVersion{QStringLiteral("%1:%2").arg(QLatin1StringView(peer)).arg(counter), std::move(clock),
                       QStringLiteral(R"({"checked":true,"id":"B3"})")};
  };
  const SyncClock base{{QStringLiteral("A"), 40}, {QStringLiteral("B"), 12}, {QStringLiteral("C"), 7}};
  SyncClock a1 = base, a2 = base, b1 = base, c1 = base;
  a1[QStringLiteral("A")] = 41;
  a2[QStringLiteral("A")] = 42;
  b1[QStringLiteral("B")] = 13;
  c1[QStringLiteral("C")] = 8;
  // A:42 has the clock A 42, B 12, C 7 and so has seen A:41 on the right, which it supersedes.
  // B:13 and C:8 stand in both registers, and neither has seen the other or A:42. By their clocks
  // three versions remain: A:42, B:13 and C:8.
  const SyncRegister left{{version("A", 42, a2), version("B", 13, b1), version("C", 8, c1)}};
  const SyncRegister right{{version("A", 41, a1), version("B", 13, b1), version("C", 8, c1)}};
  for (auto _ : state) {
    auto result = joined(left, right);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SyncJoinTwoRegisters)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

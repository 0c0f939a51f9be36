// PersistentMap on the library's scale: 100k entries keyed by UUID text.
// Budgets: copy-then-set one key < 2 µs, diff of two maps one key apart < 20 µs.

#include "core/foundation/PersistentMap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct BlockStub {
  QString title;
  double modified = 0;
  int kind = 0;
  friend bool operator==(const BlockStub&, const BlockStub&) = default;
};

using Map = velmora::PersistentMap<QString, BlockStub>;

constexpr int kEntries = 100'000;

// Two 64-bit draws give 32 hex digits, cut into groups of 8, 4, 4, 4 and 12. The padding matters:
// number() drops leading zeros, and a short half would shift the later groups and shorten the
// last.
QString fakeUuid(std::mt19937_64& random) {
  const QString hex =
      (QString::number(random(), 16).rightJustified(16, u'0') + QString::number(random(), 16).rightJustified(16, u'0'))
          .toUpper();
  return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

// keys[i] and values[i] belong to the same entry; the benchmarks rely on that pairing when they
// replace or rebuild entries.
struct Fixture {
  std::vector<QString> keys;
  std::vector<QString> absentKeys;
  std::vector<BlockStub> values;
  Map map;

  Fixture() {
    // The fixed seed gives the same sequence of draws on every run, which keeps results
    // comparable.
    std::mt19937_64 random(2024);
    for (int i = 0; i < kEntries; ++i) {
      keys.push_back(fakeUuid(random));
      values.push_back({QStringLiteral("Block %1").arg(i), double(i), i % 7});
    }
    // Drawn on from the same generator; with 128 random bits a key, a clash with a stored one is
    // practically ruled out, though nothing checks for it.
    for (int i = 0; i < 1000; ++i) absentKeys.push_back(fakeUuid(random));
    Map::Builder builder;
    for (int i = 0; i < kEntries; ++i) builder.set(keys[std::size_t(i)], values[std::size_t(i)]);
    map = std::move(builder).build();
  }

  // The first caller builds the fixture, so each benchmark calls this before its timed loop. It is
  // const: a benchmark that needs a changed map edits a copy.
  static const Fixture& get() {
    static const Fixture fixture;
    return fixture;
  }
};

// A snapshot is kept and the working copy edited: the common edit path. The
// copy is dropped each round, so releasing the copied path is counted too.
void BM_CopyThenSet(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  std::size_t i = 0;
  for (auto _ : state) {
    Map copy = f.map;
    BlockStub value = f.values[i % f.values.size()];
    // Stored values have modified = i, never negative, so -1 makes every set a real change.
    value.modified = -1;
    copy.set(f.keys[i % f.keys.size()], std::move(value));
    benchmark::DoNotOptimize(copy);
    // 7919 shares no factor with 100,000, so the walk visits every key before repeating while
    // jumping about: 0, 7919, up to 95028, then 2947.
    i += 7919;
  }
}
BENCHMARK(BM_CopyThenSet);

void BM_CopyThenInsert(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  std::size_t i = 0;
  for (auto _ : state) {
    Map copy = f.map;
    // Each round starts from the fixture's map again, so the key is still absent when the index
    // wraps after 1000 rounds.
    copy.set(f.absentKeys[i++ % f.absentKeys.size()], f.values[0]);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyThenInsert);

void BM_DiffOneKeyApart(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  Map after = f.map;
  // The key exists already with the title "Block 4242", so the maps keep the same size and differ
  // in one value.
  after.set(f.keys[4242], {QStringLiteral("changed"), 1, 1});
  int changes = 0;
  // Serves as both one-sided callbacks; the third callback takes the old and new value. All add to
  // one counter, so a difference reported in any form is counted.
  auto count = [&](const QString&, const BlockStub&) { ++changes; };
  for (auto _ : state) {
    Map::diff(f.map, after, count, count, [&](const QString&, const BlockStub&, const BlockStub&) { ++changes; });
    benchmark::DoNotOptimize(changes);
  }
  // One change is expected per round, so the total must equal the number of rounds. Checking after
  // the loop keeps the test out of the timing.
  if (changes != int(state.iterations())) state.SkipWithError("diff reported the wrong number of changes");
}
BENCHMARK(BM_DiffOneKeyApart);

void BM_EqualOneKeyApart(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  Map after = f.map;
  after.set(f.keys[4242], {QStringLiteral("changed"), 1, 1});
  // Equal sizes mean the count of entries cannot settle the comparison; the differing value has to
  // be found.
  for (auto _ : state) benchmark::DoNotOptimize(f.map == after);
}
BENCHMARK(BM_EqualOneKeyApart);

void BM_Find(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.map.find(f.keys[i % f.keys.size()]));
    i += 7919;
  }
}
BENCHMARK(BM_Find);

void BM_FindAbsent(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.map.find(f.absentKeys[i++ % f.absentKeys.size()]));
}
BENCHMARK(BM_FindAbsent);

void BM_BuildWithBuilder(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  for (auto _ : state) {
    Map::Builder builder;
    // The keys arrive in their random order, not sorted.
    for (std::size_t i = 0; i < f.keys.size(); ++i) builder.set(f.keys[i], f.values[i]);
    Map built = std::move(builder).build();
    benchmark::DoNotOptimize(built);
    state.PauseTiming(); // freeing 100k entries is not part of loading them
    // Emptied while the clock is stopped; otherwise the destructor at the end of the round would
    // free the entries with it running.
    built = Map{};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_BuildWithBuilder)->Unit(benchmark::kMillisecond);

// The same load through set() on a sole-owner map, for comparison.
void BM_BuildWithSet(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  for (auto _ : state) {
    Map built;
    for (std::size_t i = 0; i < f.keys.size(); ++i) built.set(f.keys[i], f.values[i]);
    benchmark::DoNotOptimize(built);
    state.PauseTiming();
    built = Map{};
    state.ResumeTiming();
  }
  // Reports entries per second, so this and the builder's figure compare directly.
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_BuildWithSet)->Unit(benchmark::kMillisecond);

void BM_Iterate(benchmark::State& state) {
  const Fixture& f = Fixture::get();
  for (auto _ : state) {
    double sum = 0;
    // Adding up modified makes the loop read each value, not just step over it; handing the sum to
    // DoNotOptimize keeps the loop from being removed.
    for (const auto& [key, value] : f.map) sum += value.modified;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Iterate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The save preparation's sync capture on the generated 100k-block library
// with a 20,000-event ledger, as a save runs it: a clone of the store's
// cache prepares the snapshot. After one typed character (the library's
// incremental projection and one write, the ledger unchanged), and with
// nothing changed at all.
#include "Velmora/sync/SyncCaptureCache.h"

#include "bench/support/ActivityBenchReplicas.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace velmora;

namespace {

Archive benchArchive(const Collection& library) {
  Archive archive;
  archive.collection = library;
  archive.sync = benchLibraryReplica();
  archive.activity = benchLedger();
  archive.activitySync = benchActivityReplica();
  return archive;
}

// The store's cache after it captured the library as generated.
const SyncCaptureCache& primedCache(Archive& captured) {
  static Archive first;
  static const SyncCaptureCache cache = [] {
    SyncCaptureCache made;
    auto prepared = made.prepare(benchArchive(benchLibrary()));
    if (!prepared) std::abort();
    first = *prepared;
    return made;
  }();
  captured = first;
  return cache;
}

void BM_SyncCaptureCacheOneTypedCharacter(benchmark::State& state) {
  Archive captured;
  const SyncCaptureCache& cache = primedCache(captured);
  Archive edited = captured;
  edited.collection = benchLibraryAfterTyping();
  for (auto _ : state) {
    std::unique_ptr<SyncCaptureSeam> clone = cache.clone();
    auto prepared = clone->prepare(edited);
    if (!prepared || prepared->sync->pending.size() != 1) state.SkipWithError("expected one pending key");
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_SyncCaptureCacheOneTypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_SyncCaptureCacheNothingChanged(benchmark::State& state) {
  Archive captured;
  const SyncCaptureCache& cache = primedCache(captured);
  for (auto _ : state) {
    std::unique_ptr<SyncCaptureSeam> clone = cache.clone();
    auto prepared = clone->prepare(captured);
    if (!prepared) state.SkipWithError("capture failed");
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_SyncCaptureCacheNothingChanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

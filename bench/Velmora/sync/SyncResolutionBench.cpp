// Keeping one version of a conflicting passage, end to end as the review
// sheet asks for it on the GUI thread: the flush, the resolving write into
// the replica, the library rebuilt from the replica (the resolved block
// patched in), the archive written to the library file (only the rows that
// differ) and installed in the store.
// The store is open over the generated library whose replica holds 100
// conflicting paragraphs; each iteration resolves the next one, keeping
// one version, or keeping all (the other becomes a "Recovered writing"
// thought).
#include "Velmora/sync/SyncResolution.h"

#include "bench/support/BenchStore.h"
#include "bench/support/SyncBenchConflicts.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace velmora;

namespace {

constexpr int kResolutionBenchConflicts = 100;
// Fewer runs than conflicts: each run resolves one, and a fast resolution
// would otherwise make the library ask for more runs than there are.
constexpr int kResolutionBenchRuns = 80;

void resolveEachConflict(benchmark::State& state, bool keepAll) {
  const SyncBenchConflicts& conflicts = benchConflicts(kResolutionBenchConflicts);
  MarkedBenchStore bench;
  bench.open(conflicts.archive);
  const SyncArchiveWriter write = libraryFileWriter(*bench.store, *bench.disk);
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == conflicts.keys.size()) {
      state.SkipWithError("every conflict is resolved");
      break;
    }
    const QString& key = conflicts.keys[next++];
    const SyncRegister reviewed = *bench.store->archive().sync->records.find(key);
    auto resolved = resolveSync(*bench.store, write, key, reviewed.versions.front().id, keepAll, reviewed);
    if (!resolved) state.SkipWithError(resolved.error().description.toUtf8().constData());
  }
  state.counters["blocks"] = static_cast<double>(bench.store->archive().collection.blocks.size());
}

void BM_ResolveSyncKeepOne(benchmark::State& state) {
  resolveEachConflict(state, false);
}
BENCHMARK(BM_ResolveSyncKeepOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kResolutionBenchRuns);

void BM_ResolveSyncKeepAll(benchmark::State& state) {
  resolveEachConflict(state, true);
}
BENCHMARK(BM_ResolveSyncKeepAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kResolutionBenchRuns);

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

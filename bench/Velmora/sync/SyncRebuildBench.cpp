// Rebuilding the generated 100k-block library from every visible value of
// its replica as the application runs it off the GUI thread: the values read
// and the references derived in parts on up to four threads (ThreadedParts).
// The one-thread figure is bench_SyncReplicaBench's.
#include "Velmora/store/ThreadedParts.h"

#include "bench/support/SyncBenchReplicas.h"
#include "core/sync/SyncRebuild.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

void BM_SyncRebuildInParts(benchmark::State& state) {
  static const SyncTexts visible = benchLibraryReplica().visibleValues();
  const ThreadedParts runner;
  for (auto _ : state) {
    auto rebuilt = SyncProjection::collection(visible, benchLibrary(), runner);
    if (!rebuilt) state.SkipWithError("rebuild failed");
    benchmark::DoNotOptimize(rebuilt);
    state.PauseTiming();
    rebuilt = Collection();
    state.ResumeTiming();
  }
  state.counters["values"] = static_cast<double>(visible.size());
}
BENCHMARK(BM_SyncRebuildInParts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

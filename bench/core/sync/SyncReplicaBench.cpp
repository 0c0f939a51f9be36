// The replica's operations on the generated 100k-block library: capturing
// one typed character (projection and replica writes; with the ledger's
// capture, as a save runs it, in bench_SyncCaptureCacheBench), capturing
// nothing, receiving 10,000 versions from another device (joins and
// checks), rebuilding the library from every visible value, and listing
// conflicts.
#include "bench/support/SyncBenchReplicas.h"
#include "core/sync/SyncRebuild.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

void BM_SyncCaptureOneTypedCharacter(benchmark::State& state) {
  const SyncReplica& library = benchLibraryReplica();
  const Collection& before = benchLibrary();
  const Collection& after = benchLibraryAfterTyping();
  std::int64_t written = 0;
  for (auto _ : state) {
    // A fresh copy each time, since capturing advances the replica's counter and the next
    // iteration must start from the same state. Making and freeing the copy are part of the
    // measured time.
    SyncReplica captured = library;
    if (!captured.capture(after, &before)) state.SkipWithError("capture failed");
    // How far the capture moved the counter: from 500 to 502 would report 2. It is assigned and
    // not added up, so the last iteration's figure is shown.
    written = captured.counter - library.counter;
    benchmark::DoNotOptimize(captured);
  }
  state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_SyncCaptureOneTypedCharacter)->Unit(benchmark::kMicrosecond);

// The same object serves as the current and the earlier library, so even their addresses are
// equal, unlike in the projection's benchmark of an unchanged library, which compares a copy.
void BM_SyncCaptureNothingChanged(benchmark::State& state) {
  const SyncReplica& library = benchLibraryReplica();
  const Collection& unchanged = benchLibrary();
  for (auto _ : state) {
    SyncReplica captured = library;
    if (!captured.capture(unchanged, &unchanged)) state.SkipWithError("capture failed");
    benchmark::DoNotOptimize(captured);
  }
}
BENCHMARK(BM_SyncCaptureNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_SyncReceive10000Versions(benchmark::State& state) {
  const SyncReplica& library = benchLibraryReplica();
  // Built once and outside the clock; only copying the replica and receiving the batch are timed.
  static const SyncRegisterBatch batch = benchReceivedBlocks(10000);
  for (auto _ : state) {
    SyncReplica received = library;
    if (!received.receive(batch)) state.SkipWithError("receive failed");
    benchmark::DoNotOptimize(received);
    state.PauseTiming();
    // Drops the filled replica while the clock is stopped, leaving an empty one for the
    // destructor.
    received = SyncReplica();
    state.ResumeTiming();
  }
  state.counters["versions"] = static_cast<double>(batch.size());
}
// Real time is wall-clock time, so work done on other threads would count too, which the main
// thread's CPU time would leave out.
BENCHMARK(BM_SyncReceive10000Versions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncRebuildFromVisibleValues(benchmark::State& state) {
  const SyncReplica& library = benchLibraryReplica();
  // Gathered before the loop, so the rebuild is timed without it; BM_SyncVisibleValues measures
  // that gathering by itself.
  static const SyncTexts visible = library.visibleValues();
  for (auto _ : state) {
    auto rebuilt = SyncProjection::collection(visible, benchLibrary());
    if (!rebuilt) state.SkipWithError("rebuild failed");
    benchmark::DoNotOptimize(rebuilt);
    state.PauseTiming();
    rebuilt = Collection();
    state.ResumeTiming();
  }
  state.counters["values"] = static_cast<double>(visible.size());
}
BENCHMARK(BM_SyncRebuildFromVisibleValues)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncVisibleValues(benchmark::State& state) {
  const SyncReplica& library = benchLibraryReplica();
  for (auto _ : state) {
    auto visible = library.visibleValues();
    benchmark::DoNotOptimize(visible);
    state.PauseTiming();
    visible = SyncTexts();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncVisibleValues)->Unit(benchmark::kMillisecond);

void BM_SyncConflicts(benchmark::State& state) {
  // The library's replica with 100 blocks changed on another device
  // concurrently with this one: 100 conflicts among every key.
  static const SyncReplica replica = [] {
    SyncReplica made = benchLibraryReplica();
    SyncRegisterBatch batch = benchReceivedBlocks(100);
    // There is no benchmark state within this lambda to report an error to, so a failed set-up
    // ends the process before a replica without the conflicts can be measured.
    if (!made.receive(batch)) std::abort();
    return made;
  }();
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<QString> conflicts = replica.conflicts();
    // Kept for the counter below, where it can be checked against the 100 blocks received.
    found = conflicts.size();
    benchmark::DoNotOptimize(conflicts);
  }
  state.counters["conflicts"] = static_cast<double>(found);
  state.counters["keys"] = static_cast<double>(replica.records.size());
}
BENCHMARK(BM_SyncConflicts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

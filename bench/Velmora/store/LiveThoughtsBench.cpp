// The list of live thoughts on the generated 10k-thought / 100k-block library:
// made whole, as the store's first call makes it while the window opens (the
// sidebar and the palette's recents read it before the root view shows), and
// followed after one thought was reopened.
#include "Velmora/store/StoreQueries.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace velmora;

namespace {

void BM_LiveThoughtsWhole(benchmark::State& state) {
  const Collection& library = benchLibrary();
  std::size_t listed = 0;
  for (auto _ : state) {
    const LiveThoughts live = liveThoughtsOf(library);
    listed = live.size();
    benchmark::DoNotOptimize(live.data());
  }
  state.counters["thoughts"] = double(listed);
}
BENCHMARK(BM_LiveThoughtsWhole)->Unit(benchmark::kMillisecond);

void BM_LiveThoughtsFollowOneReopened(benchmark::State& state) {
  const Collection& library = benchLibrary();
  Collection reopened = library;
  Thought thought = *reopened.thoughts.find(benchLongThought().id);
  thought.opened = Timestamp{thought.opened.seconds + 1e6};
  reopened.thoughts.set(thought.id, thought);
  const LiveThoughts start = liveThoughtsOf(library);
  for (auto _ : state) {
    state.PauseTiming();
    LiveThoughts live = start;
    state.ResumeTiming();
    benchmark::DoNotOptimize(followLiveThoughts(live, library.thoughts, reopened.thoughts));
  }
}
BENCHMARK(BM_LiveThoughtsFollowOneReopened)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}

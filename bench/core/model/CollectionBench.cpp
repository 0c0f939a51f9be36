// The library value on the generated 10k-thought / 100k-block library:
// copying it with one block written, and whole-library JSON throughput.
#include "bench/support/BenchLibrary.h"
#include "core/foundation/JsonCoding.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace velmora;

namespace {

const QByteArray& libraryJson() {
  return benchLibraryJson();
}
const Collection& library() {
  return benchLibrary();
}

void BM_CollectionCopyAndWriteBlock(benchmark::State& state) {
  const Collection& base = library();
  // Neither look-up is checked: the first generated thought must exist and hold at least 11
  // blocks.
  const QString id = base.thoughts.find(generatedThoughtID(0))->blocks[10];
  // A copy of its own, so changing it leaves the shared library as it was.
  Block block = *base.blocks.find(id);
  int n = 0;
  for (auto _ : state) {
    // Each pass starts again from the untouched library, so just one block is written per copy;
    // destroying the copy is timed as well.
    Collection copy = base;
    // Odd passes write true and even ones false, so the written value differs from the pass
    // before.
    block.checked = (++n & 1) != 0;
    copy.blocks.set(id, block);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CollectionCopyAndWriteBlock);

void BM_CollectionDecode(benchmark::State& state) {
  const QByteArray& json = libraryJson();
  for (auto _ : state) {
    auto decoded = decodeJson<Collection>(json);
    if (!decoded) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(decoded);
    // Freeing the library is not part of reading it.
    state.PauseTiming();
    // Assigning an empty library drops the decoded one while the clock is stopped; left to the end
    // of the scope, it would be freed on the clock.
    decoded = Collection();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * json.size());
  state.counters["MB"] = static_cast<double>(json.size()) / 1e6;
}
BENCHMARK(BM_CollectionDecode)->Unit(benchmark::kMillisecond);

void BM_CollectionEncode(benchmark::State& state) {
  const Collection& value = library();
  for (auto _ : state) {
    auto encoded = encodeJson(value);
    benchmark::DoNotOptimize(encoded);
  }
  // The rate counts the size of the shared JSON, fetched after the loop so that getting it is
  // never timed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * libraryJson().size());
}
BENCHMARK(BM_CollectionEncode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

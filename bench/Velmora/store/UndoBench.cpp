// Undo as the store runs it on the generated 10k-thought / 100k-block
// library: the entry of a typed character carried back, with the reference
// rebuild's passes read in parts on threads (ThreadedParts); and the rebuild
// alone the same way.
#include "Velmora/store/ThreadedParts.h"
#include "bench/support/UndoMeasure.h"

using namespace velmora;

namespace {

void BM_StoreUndoOneBlock(benchmark::State& state) {
  measureUndoOfTyping(state, ThreadedParts());
}
BENCHMARK(BM_StoreUndoOneBlock)->Unit(benchmark::kMillisecond);

// As the store runs it once the library's references are settled.
void BM_StoreUndoOneBlockTouched(benchmark::State& state) {
  measureUndoOfTyping(state, ThreadedParts(), ReferencePass::touched);
}
BENCHMARK(BM_StoreUndoOneBlockTouched)->Unit(benchmark::kMillisecond);

void BM_RebuildNativeReferencesInParts(benchmark::State& state) {
  measureReferenceRebuild(state, ThreadedParts());
}
BENCHMARK(BM_RebuildNativeReferencesInParts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The content catalogue on the generated 10k-thought / 100k-block library:
// - the full build per kind, as the catalogue's worker runs it (budgets:
//   blocks 800 ms, thoughts 150 ms);
// - filtering the cached blocks catalogue for one keystroke on the worker
//   (budget 30 ms), and the GUI thread's share of that keystroke: the
//   snapshot and the queued request (budget 1 ms);
// - the quick first page of 80 entries (budget 20 ms);
// - the connection catalogue of a thought with 200 connections (budget 5 ms).
#include "Velmora/store/ConnectionCatalog.h"
#include "Velmora/store/ContentCatalog.h"
#include "Velmora/store/ContentCatalogIndex.h"

#include "bench/support/BenchLibrary.h"
#include "core/model/Availability.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace velmora;

namespace {

void BM_CatalogBuildBlocks(benchmark::State& state) {
  const Collection& library = benchLibrary();
  for (auto _ : state) {
    std::vector<ContentCandidate> items =
        ContentCatalog::index(library, true, std::nullopt, ContentCatalog::kUnlimited);
    benchmark::DoNotOptimize(items.data());
    state.counters["entries"] = double(items.size());
  }
}
BENCHMARK(BM_CatalogBuildBlocks)->Unit(benchmark::kMillisecond);

void BM_CatalogBuildThoughts(benchmark::State& state) {
  const Collection& library = benchLibrary();
  for (auto _ : state) {
    std::vector<ContentCandidate> items =
        ContentCatalog::index(library, false, std::nullopt, ContentCatalog::kUnlimited);
    benchmark::DoNotOptimize(items.data());
    state.counters["entries"] = double(items.size());
  }
}
BENCHMARK(BM_CatalogBuildThoughts)->Unit(benchmark::kMillisecond);

void BM_CatalogFilterKeystroke(benchmark::State& state) {
  static const std::vector<ContentCandidate> items =
      ContentCatalog::index(benchLibrary(), true, std::nullopt, ContentCatalog::kUnlimited);
  for (auto _ : state) {
    std::vector<ContentCandidate> found = ContentCatalog::filter(items, QStringLiteral("the pla"));
    benchmark::DoNotOptimize(found.data());
    state.counters["matches"] = double(found.size());
  }
}
BENCHMARK(BM_CatalogFilterKeystroke)->Unit(benchmark::kMillisecond);

// What the GUI thread does per keystroke: snapshot the library and queue the
// request (the answer arrives later, on the worker's time).
void BM_CatalogKeystrokeOnGuiThread(benchmark::State& state) {
  ContentCatalogIndex index;
  const Collection& library = benchLibrary();
  index.matches(CatalogRequest{library, 1, true, QString(), std::nullopt}).waitForFinished();
  for (auto _ : state) {
    CatalogRequest request{library, 1, true, QStringLiteral("the pla"), std::nullopt};
    Pending<CatalogAnswer> answer = index.matches(std::move(request));
    state.PauseTiming();
    answer.waitForFinished();
    state.ResumeTiming();
  }
}
// Each iteration waits for its answer outside the timing, so the count is fixed.
BENCHMARK(BM_CatalogKeystrokeOnGuiThread)->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_CatalogFirstPage(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const bool blocks = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<ContentCandidate> page = ContentCatalog::index(library, blocks, std::nullopt, 80);
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_CatalogFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConnectionCatalog200(benchmark::State& state) {
  Collection library = benchLibrary();
  std::vector<QString> ids;
  for (const auto& [id, thought] : library.thoughts) {
    if (thought.trashed) continue;
    ids.push_back(id);
    if (ids.size() == 201) break;
  }
  const ContentRef hub = ContentRef::thought(ids.front());
  for (size_t i = 1; i < ids.size(); ++i) connect(library, hub, ContentRef::thought(ids[i]));
  for (auto _ : state) {
    std::vector<ContentCandidate> rows = ConnectionCatalog::connected(hub, library);
    benchmark::DoNotOptimize(rows.data());
    state.counters["rows"] = double(rows.size());
  }
}
BENCHMARK(BM_ConnectionCatalog200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

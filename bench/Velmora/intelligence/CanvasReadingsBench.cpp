// Canvas readings on the generated library, with a workspace of 500 of its
// thoughts as cards: preparing the workspace's batch as the worker does it
// (from nothing, and again after one card changed), asking whether every
// card needs an overview, and reading a readings file of 10,000 records.
#include "Velmora/intelligence/CanvasOverviewLengths.h"
#include "Velmora/intelligence/CanvasPreparedBatch.h"
#include "Velmora/intelligence/CanvasReadingPolicy.h"
#include "Velmora/intelligence/CanvasReadingsFile.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace velmora;

namespace {

constexpr int kCards = 500;

Workspace benchWorkspace(const Collection& library) {
  Workspace workspace;
  workspace.id = QStringLiteral("bench-workspace");
  workspace.title = QStringLiteral("Moving house");
  workspace.manualTitle = true;
  for (const auto& [id, thought] : library.thoughts) {
    if (workspace.cards.size() == kCards) break;
    Card card;
    card.ref = ContentRef::thought(id);
    workspace.cards.push_back(card);
  }
  return workspace;
}

int longCards(const Workspace& workspace, const Collection& library) {
  int count = 0;
  for (const Card& card : workspace.cards) count += CanvasReadingPolicy::needsOverview(card.ref, library) ? 1 : 0;
  return count;
}

void BM_PrepareBatchOf500Cards(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const Workspace workspace = benchWorkspace(library);
  const CanvasReadingRequest request = CanvasReadingRequest::of(workspace, 1, false);
  int built = 0;
  for (auto _ : state) {
    const auto batch = CanvasPreparedBatch::make(request, 0, workspace, library, {}, {});
    built = batch->sourceBuildCount;
  }
  state.counters["sourcesBuilt"] = built;
  state.counters["longCards"] = longCards(workspace, library);
}
BENCHMARK(BM_PrepareBatchOf500Cards)->Unit(benchmark::kMillisecond);

// The batch again after one typed character: unchanged cards keep their
// sources.
void BM_PrepareBatchOf500CardsAfterOneEdit(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const Workspace workspace = benchWorkspace(library);
  const CanvasReadingRequest request = CanvasReadingRequest::of(workspace, 1, false);
  const CanvasPreparedCards previous = CanvasPreparedBatch::make(request, 0, workspace, library, {}, {})->cards;
  int built = 0;
  for (auto _ : state) {
    const auto batch = CanvasPreparedBatch::make(request, 0, workspace, benchLibraryAfterTyping(), {}, previous);
    built = batch->sourceBuildCount;
  }
  state.counters["sourcesBuilt"] = built;
}
BENCHMARK(BM_PrepareBatchOf500CardsAfterOneEdit)->Unit(benchmark::kMillisecond);

void BM_NeedsOverviewFor500Cards(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const Workspace workspace = benchWorkspace(library);
  int count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(count = longCards(workspace, library));
  state.counters["longCards"] = count;
}
BENCHMARK(BM_NeedsOverviewFor500Cards)->Unit(benchmark::kMicrosecond);

// The same 500 questions to kept answers, as a canvas asks them again and
// again: one look-up each while the library is unchanged.
void BM_NeedsOverviewFor500CardsKeptAnswers(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const Workspace workspace = benchWorkspace(library);
  CanvasOverviewLengths lengths;
  int count = 0;
  for (auto _ : state) {
    count = 0;
    for (const Card& card : workspace.cards) count += lengths.needsOverview(card.ref, library) ? 1 : 0;
    benchmark::DoNotOptimize(count);
  }
  state.counters["longCards"] = count;
}
BENCHMARK(BM_NeedsOverviewFor500CardsKeptAnswers)->Unit(benchmark::kMicrosecond);

// The same with the library changing by one typed character before each
// round: the changed trees are compared and the touched thought read again.
void BM_NeedsOverviewFor500CardsAfterOneEdit(benchmark::State& state) {
  const Collection& before = benchLibrary();
  const Collection& after = benchLibraryAfterTyping();
  const Workspace workspace = benchWorkspace(before);
  CanvasOverviewLengths lengths;
  bool typed = false;
  int count = 0;
  for (auto _ : state) {
    typed = !typed;
    const Collection& library = typed ? after : before;
    count = 0;
    for (const Card& card : workspace.cards) count += lengths.needsOverview(card.ref, library) ? 1 : 0;
    benchmark::DoNotOptimize(count);
  }
  state.counters["longCards"] = count;
  state.counters["computed"] = benchmark::Counter(lengths.computed(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NeedsOverviewFor500CardsAfterOneEdit)->Unit(benchmark::kMicrosecond);

// 10,000 readings of the size the model writes: an overview near its
// limit, four supporting passages and a focus.
void BM_ReadReadingsFileOf10000(benchmark::State& state) {
  QTemporaryDir folder;
  const QString path = CanvasReadingsFile::path(folder.path());
  CanvasReadingRecords records;
  const QString print = QString(64, u'a');
  for (int i = 0; i < 10000; ++i) {
    const QString thought = QStringLiteral("thought-%1").arg(i, 5, 10, QLatin1Char('0'));
    records.emplace(QStringLiteral("workspace-%1/t:").arg(i % 40) + thought,
                    CanvasReadingRecord{QStringLiteral("t:") + thought, print, print,
                                        CanvasReadingDecision{QString(300, u'o'),
                                                              {QStringLiteral("block-1"), QStringLiteral("block-2"),
                                                               QStringLiteral("block-3"), QStringLiteral("block-4")},
                                                              QStringLiteral("block-2")},
                                        print});
  }
  if (!CanvasReadingsFile::writeFile(path, records)) state.SkipWithError("the file was not written");
  std::size_t read = 0;
  for (auto _ : state) read = CanvasReadingsFile::readFile(path).size();
  state.counters["records"] = double(read);
}
BENCHMARK(BM_ReadReadingsFileOf10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}

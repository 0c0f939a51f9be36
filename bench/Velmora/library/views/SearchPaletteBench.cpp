// The search palette on the generated library (100k blocks; a small one in a
// smoke run; VELMORA_BENCH_BLOCKS sets another size), shown, over a search
// index that never answers, so only the GUI thread's part is timed:
// - a place the palette was open in brought back by navigation (Back after
//   choosing a row of a common word's hits): the session restored with the
//   hits a finished search left (BM_PaletteRestoredPlace), and until its rows
//   are laid out in the list, the worker's part of making them answered
//   ready-made (BM_PaletteRestoredPlaceShown); and that part, the rows made
//   of the hits on the search worker, its labels and availability table once
//   made for the library value (BM_PaletteRestoredRowsOnTheWorker).
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "bench/support/SilentSearch.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/MeaningSearch.h"
#include "Velmora/library/SearchPresentation.h"
#include "Velmora/library/SearchRetrieval.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/store/Preferences.h"

#include "core/foundation/Pending.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>

using namespace velmora;

namespace {

// Never searches; answers the first presentation of a place's hits asked
// after arm() with the rows given there (made beforehand, as the worker would
// make them), and never any other (some rows made whole).
class ReadyPresentation final : public LocalSearch {
public:
  Pending<LocalSearchResult> search(LocalSearchRequest) override { return never_.pending(); }
  Pending<LocalSearchResult> present(std::vector<SearchMatch> matches, LocalSearchRequest) override {
    return answer(matches.size());
  }
  Pending<LocalSearchResult> presentPlace(std::shared_ptr<const std::vector<SearchMatch>> matches,
                                          LocalSearchRequest) override {
    return answer(matches->size());
  }
  void arm(LocalSearchResult answer, std::size_t hits) {
    armed_ = std::move(answer);
    hits_ = hits;
  }

private:
  Pending<LocalSearchResult> answer(std::size_t hits) {
    if (!armed_ || hits != hits_) return never_.pending();
    Promise<LocalSearchResult> ready;
    ready.fulfil(std::move(armed_));
    return ready.pending();
  }

  Promise<LocalSearchResult> never_;
  LocalSearchResult armed_;
  std::size_t hits_ = 0;
};

struct PaletteFixture {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  bench::SearchBenchNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  ReadyPresentation local;
  MeaningSearch meaning;
  std::unique_ptr<SearchPalette> palette;
  SearchSnapshot place;
  // The place's rows as the worker makes them.
  LocalSearchAnswer rows;

  PaletteFixture() {
    Archive archive;
    archive.collection = benchLibrary();
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    store = openBenchStore(dir.path(), archive, StoreEnvironment{disk, preferences, clock, delays, neighbours});
    palette = std::make_unique<SearchPalette>(*store, session(), local, meaning, delays, Appearance::light);
    palette->resize(640, 560);
    store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
    palette->show();
    QCoreApplication::processEvents();
    // The hits of a common word as a finished search leaves them.
    LocalSearchCatalog catalog;
    const QString query = QStringLiteral("lantern");
    place.query = query;
    place.scope = SearchScope::all;
    place.matches = *catalog.search(query, SearchScope::all, store->archive().collection, 1);
    place.completedQuery = query;
    place.credentialState = SearchCredential{};
    place.contentRevision = store->searchContentRevision(SearchScope::all);
    const Collection& library = store->archive().collection;
    PresentedRows presented =
        presentSearchRows(place.matches, library, query, DestinationContexts::build(library, false), nullptr,
                          PassagePreviews::excerptAgain, SearchRetrieval::kWholeRows);
    rows.matches.emplace();
    rows.presented = std::move(presented.rows);
    rows.whole = presented.whole;
  }
  ~PaletteFixture() {
    palette.reset();
    store.reset();
    QCoreApplication::processEvents();
  }
  SearchSession& session() { return static_cast<SearchSession&>(store->searchSession()); }
};

void BM_PaletteRestoredPlace(benchmark::State& state) {
  PaletteFixture& fixture = benchFixture<PaletteFixture>();
  for (auto _ : state) {
    state.PauseTiming();
    fixture.session().restore(SearchSnapshot{});
    QCoreApplication::processEvents();
    state.ResumeTiming();
    fixture.session().restore(fixture.place);
    benchmark::DoNotOptimize(fixture.palette->results().size());
  }
  state.counters["hits"] = double(fixture.place.matches.size());
  state.counters["rows"] = double(fixture.palette->results().size());
}
BENCHMARK(BM_PaletteRestoredPlace)->Unit(benchmark::kMillisecond);

void BM_PaletteRestoredPlaceShown(benchmark::State& state) {
  PaletteFixture& fixture = benchFixture<PaletteFixture>();
  const std::size_t count = fixture.rows.presented.size();
  for (auto _ : state) {
    state.PauseTiming();
    fixture.session().restore(SearchSnapshot{});
    QCoreApplication::processEvents();
    fixture.local.arm(std::make_shared<LocalSearchAnswer>(fixture.rows), fixture.place.matches.size());
    state.ResumeTiming();
    fixture.session().restore(fixture.place);
    for (int turn = 0; fixture.palette->results().size() != count; ++turn) {
      if (turn == 1000) {
        state.SkipWithError("the restored rows never came");
        return;
      }
      QCoreApplication::processEvents();
    }
    // The list lays its rows out and paints them.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  state.counters["rows"] = double(count);
}
BENCHMARK(BM_PaletteRestoredPlaceShown)->Unit(benchmark::kMillisecond);

void BM_PaletteRestoredRowsOnTheWorker(benchmark::State& state) {
  PaletteFixture& fixture = benchFixture<PaletteFixture>();
  LocalSearchIndex index;
  const auto hits = std::make_shared<const std::vector<SearchMatch>>(fixture.place.matches);
  LocalSearchRequest request;
  request.query = fixture.place.query;
  request.library = fixture.store->archive().collection;
  request.writingRevision = fixture.store->revisions().canvasWriting;
  request.workspaceRevision = fixture.store->revisions().workspaceSearch;
  request.wholeRows = SearchRetrieval::kWholeRows;
  // The first time over this library value also makes its labels (and
  // availability table): timed alone.
  const auto started = std::chrono::steady_clock::now();
  std::size_t rows = index.presentPlace(hits, request).result()->presented.size();
  const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - started;
  for (auto _ : state) rows = index.presentPlace(hits, request).result()->presented.size();
  state.counters["rows"] = double(rows);
  state.counters["first_ms"] = first.count();
}
BENCHMARK(BM_PaletteRestoredRowsOnTheWorker)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<PaletteFixture>().reset(); });
}

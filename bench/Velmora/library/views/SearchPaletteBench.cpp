// The search palette on the generated library (100k blocks; a small one in a
// smoke run; VELMORA_BENCH_BLOCKS sets another size), shown, over a search
// index that never answers, so only the GUI thread's part is timed:
// - a place the palette was open in brought back by navigation (Back after
//   choosing a row of a common word's hits): the session restored with the
//   hits a finished search left, and the rows shown made from them.
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "bench/support/SilentSearch.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/MeaningSearch.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/store/Preferences.h"

#include "core/foundation/Pending.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace velmora;

namespace {

struct PaletteFixture {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  bench::SearchBenchNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  bench::SilentSearch local;
  MeaningSearch meaning;
  std::unique_ptr<SearchPalette> palette;
  SearchSnapshot place;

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

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<PaletteFixture>().reset(); });
}

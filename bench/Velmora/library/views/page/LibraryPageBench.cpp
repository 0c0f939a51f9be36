// The Library page on the generated 100k-block library (a small one in a
// smoke run), offscreen:
// - opening to the first rows: the blank filter of the Thoughts tab loaded
//   by the local search index (its catalogue warm), presented and ordered
//   on its worker, handed to the page and laid out;
// - a filter keystroke to its rows, the same way;
// - that keystroke's share of the GUI thread: the filter set and the load
//   started, then the finished rows taken into the session and the list;
// - the Down key in the filter field over 10,000 rows.
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "bench/support/SilentSearch.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/controls/PageChrome.h"
#include "Velmora/library/LibraryOrdering.h"
#include "Velmora/library/LibrarySession.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/SearchPresentation.h"
#include "Velmora/library/views/page/LibraryPage.h"
#include "Velmora/library/views/page/LibraryRows.h"
#include "Velmora/store/Preferences.h"
#include "core/foundation/Pending.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

using namespace velmora;

namespace {

// Quiet in everything but the library session: the store gets a real LibrarySession from here,
// which is what the unchecked casts in both fixtures' session() rely on.
class LibraryBenchNeighbours final : public velmora::testing::QuietNeighbours {
public:
  std::unique_ptr<LibraryPageSeam> makeLibrarySession() override { return std::make_unique<LibrarySession>(); }
};

// A local search that never answers: only the GUI thread's part runs.
using velmora::bench::SilentSearch;

// Drives the event loop in passes of about 1 ms until the condition holds or 60 seconds have gone
// by. The condition is asked once more at the end, so one met by the very last pass still counts;
// false means time ran out, and the callers abort on it rather than record a meaningless time.
bool spinUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  return done();
}

// Members are built in declaration order and later ones use earlier ones: the preferences need the
// directory's path, the delays the clock, the store all of them, and the page both the store and
// the index. Keep that order when adding a member.
struct LibraryPageStore {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  LibraryBenchNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  LocalSearchIndex index;
  std::unique_ptr<LibraryPage> page;

  LibraryPageStore() {
    Archive archive;
    archive.collection = benchLibrary();
    store = openBenchStore(dir.path(), archive, StoreEnvironment{disk, preferences, clock, delays, neighbours});
    store->updateInterface([](InterfaceState& ui) { ui.browserDestination = BrowserDestination::library; });
    page = std::make_unique<LibraryPage>(*store, session(), index, Appearance::light);
    page->resize(1100, 800);
    page->show();
    // The first load builds the index's catalogue for this revision.
    if (!spinUntil([this] { return loaded(); })) std::abort();
  }
  // The page refers to the store, its session and the index, so it goes first. Events still queued
  // are then run while the directory, clock and delays exist, since members are destroyed only
  // after this body.
  ~LibraryPageStore() {
    page.reset();
    store.reset();
    QCoreApplication::processEvents();
  }
  LibrarySession& session() { return static_cast<LibrarySession&>(store->librarySession()); }
  // Not loading is not enough: it could also hold before a load for a new query has begun. The
  // loaded query must match the current one too.
  bool loaded() { return !session().loading() && session().loadedQuery() == session().query(); }
};

void BM_LibraryOpenToFirstRows(benchmark::State& state) {
  LibraryPageStore& fixture = benchFixture<LibraryPageStore>();
  std::size_t rows = 0;
  for (auto _ : state) {
    // Untimed: each pass starts from a hidden page whose query has been changed and put back to
    // blank.
    state.PauseTiming();
    fixture.page->hide();
    fixture.session().setQuery(QStringLiteral("x"));
    fixture.session().setQuery(QString());
    state.ResumeTiming();
    fixture.page->show();
    if (!spinUntil([&] { return fixture.loaded(); })) std::abort();
    // repaint() paints at once, where update() would only queue it, so painting falls inside the
    // timed pass.
    fixture.page->list()->repaint();
    rows = fixture.session().results().size();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LibraryOpenToFirstRows)->Unit(benchmark::kMillisecond);

// Neighbouring entries differ, so each turn really changes the query. Both users index with turn %
// 4, and SilentPage's answers follow this order; a filter added here needs both moduli changed.
const QString kFilters[] = {QStringLiteral("lantern"), QStringLiteral("harbor"), QStringLiteral("morn"),
                            QStringLiteral("quiet")};

void BM_LibraryFilterKeystrokeToRows(benchmark::State& state) {
  LibraryPageStore& fixture = benchFixture<LibraryPageStore>();
  std::size_t turn = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    fixture.session().setQuery(kFilters[turn++ % 4]);
    if (!spinUntil([&] { return fixture.loaded(); })) std::abort();
    fixture.page->list()->repaint();
    rows = fixture.session().results().size();
  }
  // The count of the last filter run, not a total: after five passes it is that of "lantern", as 4
  // % 4 is 0.
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LibraryFilterKeystrokeToRows)->Unit(benchmark::kMillisecond);

// A page whose own loads never finish, so rows reach it only when a benchmark calls finishLoad()
// with those prepared here.
struct SilentPage {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  LibraryBenchNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  SilentSearch index;
  std::unique_ptr<LibraryPage> page;
  std::vector<std::vector<SearchMatch>> answers;
  std::vector<SearchMatch> blank;

  SilentPage() {
    Archive archive;
    archive.collection = benchLibrary();
    store = openBenchStore(dir.path(), archive, StoreEnvironment{disk, preferences, clock, delays, neighbours});
    store->updateInterface([](InterfaceState& ui) { ui.browserDestination = BrowserDestination::library; });
    page = std::make_unique<LibraryPage>(*store, session(), index, Appearance::light);
    page->resize(1100, 800);
    page->show();
    LocalSearchCatalog catalog;
    const Collection& library = benchLibrary();
    for (const QString& query : kFilters) {
      const std::vector<SearchMatch> found = *catalog.search(query, SearchScope::thoughts, library, 1);
      answers.push_back(presentSearchResults(found, library, query, catalog.contexts(library, 1, 1),
                                             &catalog.availability(library, 1)));
    }
    blank = presentSearchResults(*catalog.search(QString(), SearchScope::thoughts, library, 1), library, QString(),
                                 catalog.contexts(library, 1, 1), &catalog.availability(library, 1));
    // Only the blank filter's rows are ordered this way; the filters' answers keep the order they
    // were presented in.
    orderLibraryRows(blank, library, SearchScope::thoughts);
    // Runs what showing the page queued, so that it isn't charged to the first timed pass.
    QCoreApplication::processEvents();
  }
  ~SilentPage() {
    page.reset();
    store.reset();
    QCoreApplication::processEvents();
  }
  LibrarySession& session() { return static_cast<LibrarySession&>(store->librarySession()); }
};

void BM_LibraryFilterKeystrokeGuiThread(benchmark::State& state) {
  SilentPage& fixture = benchFixture<SilentPage>();
  std::size_t turn = 0;
  for (auto _ : state) {
    const std::size_t index = turn++ % 4;
    state.PauseTiming();
    // finishLoad() is given its rows by move, so each pass needs its own copy, made while the
    // clock is stopped; answers stays whole for the next round.
    std::vector<SearchMatch> rows = fixture.answers[index];
    state.ResumeTiming();
    LibrarySession& session = fixture.session();
    session.setQuery(kFilters[index]);
    // Stands in for the search's reply to the query just set, under the same query and the store's
    // current revision.
    session.finishLoad(kFilters[index], SearchScope::thoughts,
                       fixture.store->searchContentRevision(SearchScope::thoughts), std::move(rows));
    benchmark::DoNotOptimize(fixture.page->model()->rowCount());
  }
}
BENCHMARK(BM_LibraryFilterKeystrokeGuiThread)->Unit(benchmark::kMicrosecond);

void BM_LibraryDownKey(benchmark::State& state) {
  SilentPage& fixture = benchFixture<SilentPage>();
  LibrarySession& session = fixture.session();
  session.setQuery(QString());
  session.finishLoad(QString(), SearchScope::thoughts, fixture.store->searchContentRevision(SearchScope::thoughts),
                     fixture.blank);
  QCoreApplication::processEvents();
  // Flips on each 1000th press: presses 1 to 999 go down, 1000 to 1999 up, and 2000 starts down
  // again. The selection thus swings over about a thousand rows, however long the run.
  int step = 1;
  std::size_t moves = 0;
  for (auto _ : state) {
    // Down through the list, then Up back, so every press moves.
    if (++moves % 1000 == 0) step = -step;
    QKeyEvent press(QEvent::KeyPress, step > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    // sendEvent() delivers before it returns and takes no ownership, so the event can live on the
    // stack. Going straight to the inner field, it needs no keyboard focus.
    QCoreApplication::sendEvent(fixture.page->filterField()->field(), &press);
    benchmark::DoNotOptimize(session.selection());
  }
  state.counters["rows"] = double(session.results().size());
}
BENCHMARK(BM_LibraryDownKey)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  // Both fixtures own widgets, which must not outlive the QApplication, so they are dropped here
  // and not left to static destruction.
  return runBenchmarksIn<QApplication>(argc, argv, [] {
    sharedBenchFixture<LibraryPageStore>().reset();
    sharedBenchFixture<SilentPage>().reset();
  });
}

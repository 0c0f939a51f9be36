// Finding and listing on the generated 100k-block library (a small one in a
// smoke run):
// - availability of every listed block through the batch table, building
//   the table included, and through one question per block, for reference;
// - a palette keystroke on the search worker: the local search at a warm
//   writing revision (the thought catalogue built) and the presentation of
//   its hits, the first rows whole and the others listed, as the palette asks,
//   also over a library of a million blocks; then the next rows made whole
//   as the palette scrolls to them;
// - the search catalogue's titles step alone (also at a million blocks);
// - the same keystroke's share of the GUI thread: the query set, the request
//   made and the run started, then the presented rows published and the
//   highlight reconciled;
// - presenting 10,000 hits, excerpting their passages again and, as the
//   worker does straight after its search, keeping the search's excerpts.
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "bench/support/SilentSearch.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/SearchPresentation.h"
#include "Velmora/library/SearchRetrieval.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/pickers/ThoughtMentionIndex.h"
#include "Velmora/store/ThreadedParts.h"

#include "Velmora/store/Preferences.h"
#include "core/foundation/JsonCoding.h"
#include "core/foundation/Pending.h"
#include "core/model/Availability.h"

#include <chrono>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>

using namespace velmora;

namespace {

const QString kQueries[] = {QStringLiteral("lantern"), QStringLiteral("harbor plan"), QStringLiteral("morn"),
                            QStringLiteral("quiet river")};

std::vector<ContentRef> listedBlockRefs(const Collection& library) {
  std::vector<ContentRef> refs;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    for (const QString& id : thought.blocks) refs.push_back(ContentRef::block(id));
  });
  return refs;
}

void BM_AvailabilityTableAllBlocks(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const std::vector<ContentRef> refs = listedBlockRefs(library);
  std::int64_t available = 0;
  for (auto _ : state) {
    const AvailabilityTable table(library);
    available = 0;
    for (const ContentRef& ref : refs) available += table.isAvailable(ref) ? 1 : 0;
    benchmark::DoNotOptimize(available);
  }
  state.counters["refs"] = double(refs.size());
  state.counters["available"] = double(available);
}
BENCHMARK(BM_AvailabilityTableAllBlocks)->Unit(benchmark::kMillisecond);

void BM_AvailabilityOneByOneAllBlocks(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const std::vector<ContentRef> refs = listedBlockRefs(library);
  std::int64_t available = 0;
  for (auto _ : state) {
    available = 0;
    for (const ContentRef& ref : refs) available += isAvailable(library, ref) ? 1 : 0;
    benchmark::DoNotOptimize(available);
  }
}
BENCHMARK(BM_AvailabilityOneByOneAllBlocks)->Unit(benchmark::kMillisecond);

// The worker's memory at one writing revision, warmed by a first search.
struct WarmCatalog {
  const Collection& library;
  LocalSearchCatalog catalog;
  explicit WarmCatalog(const Collection& searched = benchLibrary()) : library(searched) {
    if (!catalog.search(QStringLiteral("warm"), SearchScope::all, library, 1)) std::abort();
    catalog.availability(library, 1);
    catalog.contexts(library, 1, 1);
  }
};

// The same over a library ten times the size (1M blocks; 20,000 in a smoke
// run), decoded from its stored form as the program holds it.
struct WarmTenfoldCatalog : WarmCatalog {
  static const Collection& tenfold() {
    static const Collection library = [] {
      LibraryShape shape = benchLibraryShape();
      shape.thoughts *= 10;
      shape.blocks *= 10;
      return decodeJson<Collection>(encodeJson(generateLibrary(shape)).value()).value();
    }();
    return library;
  }
  WarmTenfoldCatalog() : WarmCatalog(tenfold()) {}
};

template <class Warm>
void paletteKeystrokeWorker(benchmark::State& state) {
  Warm& warm = benchFixture<Warm>();
  const Collection& library = warm.library;
  std::size_t turn = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    const QString& query = kQueries[turn++ % 4];
    std::optional<std::vector<SearchMatch>> found =
        warm.catalog.search(query, SearchScope::all, library, 1, nullptr, PassageExcerpts::later);
    // As the worker presents a search it has just made for the palette (a
    // screenful of rows asks availability one row at a time).
    const PresentedRows presented = presentSearchRows(*found, library, query, warm.catalog.contexts(library, 1, 1),
                                                      nullptr, PassagePreviews::found, SearchRetrieval::kWholeRows);
    rows = presented.rows.size();
    benchmark::DoNotOptimize(presented.rows.data());
  }
  state.counters["rows"] = double(rows);
}

void BM_PaletteKeystrokeWorker(benchmark::State& state) {
  paletteKeystrokeWorker<WarmCatalog>(state);
}
BENCHMARK(BM_PaletteKeystrokeWorker)->Unit(benchmark::kMillisecond);

void BM_PaletteKeystrokeWorkerMillion(benchmark::State& state) {
  paletteKeystrokeWorker<WarmTenfoldCatalog>(state);
}
BENCHMARK(BM_PaletteKeystrokeWorkerMillion)->Unit(benchmark::kMillisecond);

// The first keystroke after opening, on the worker: no catalogue yet, so
// the search builds it (and the context labels) before it finds and lists
// every hit of a common word and places the first screenful.
void BM_PaletteFirstKeystrokeWorker(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const QString query = QStringLiteral("lantern");
  std::size_t rows = 0;
  for (auto _ : state) {
    LocalSearchCatalog catalog;
    std::optional<std::vector<SearchMatch>> found =
        catalog.search(query, SearchScope::all, library, 1, nullptr, PassageExcerpts::later);
    const PresentedRows presented = presentSearchRows(*found, library, query, catalog.contexts(library, 1, 1), nullptr,
                                                      PassagePreviews::found, SearchRetrieval::kWholeRows);
    rows = presented.rows.size();
    benchmark::DoNotOptimize(presented.rows.data());
    state.PauseTiming();
    catalog = LocalSearchCatalog(); // its release is not the keystroke's
    state.ResumeTiming();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PaletteFirstKeystrokeWorker)->Unit(benchmark::kMillisecond);

// The same keystroke as the palette meets it: the rows of the hits in
// titles come first, presented, while the writing is still being read; the
// time to them is the figure, and `wholeMs` the time to the whole list
// presented (also over a library of a million blocks).
void paletteFirstRowsWorker(benchmark::State& state, const Collection& library) {
  const QString query = QStringLiteral("lantern");
  std::size_t rows = 0;
  std::vector<double> whole;
  for (auto _ : state) {
    LocalSearchCatalog catalog;
    const auto typed = std::chrono::steady_clock::now();
    std::chrono::duration<double> wait{};
    const std::optional<std::vector<SearchMatch>> found = catalog.search(
        query, SearchScope::all, library, 1, nullptr, PassageExcerpts::later, [&](std::vector<SearchMatch> titled) {
          const PresentedRows presented =
              presentSearchRows(titled, library, query, catalog.contexts(library, 1, 1), nullptr,
                                PassagePreviews::found, SearchRetrieval::kWholeRows);
          rows = presented.rows.size();
          wait = std::chrono::steady_clock::now() - typed;
        });
    const PresentedRows presented = presentSearchRows(*found, library, query, catalog.contexts(library, 1, 1), nullptr,
                                                      PassagePreviews::found, SearchRetrieval::kWholeRows);
    benchmark::DoNotOptimize(presented.rows.data());
    whole.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - typed).count());
    state.SetIterationTime(wait.count());
    catalog = LocalSearchCatalog();
  }
  state.counters["rows"] = double(rows);
  std::ranges::sort(whole);
  state.counters["wholeMs"] = whole.empty() ? 0 : whole[whole.size() / 2];
}

void BM_PaletteFirstRowsWorker(benchmark::State& state) {
  paletteFirstRowsWorker(state, benchLibrary());
}
BENCHMARK(BM_PaletteFirstRowsWorker)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PaletteFirstRowsWorkerMillion(benchmark::State& state) {
  paletteFirstRowsWorker(state, WarmTenfoldCatalog::tenfold());
}
BENCHMARK(BM_PaletteFirstRowsWorkerMillion)->UseManualTime()->Unit(benchmark::kMillisecond);

// The catalogue's first step alone, as the worker makes it (on the parts'
// threads): every listed thought's display title found and folded.
void catalogueTitles(benchmark::State& state, const Collection& library) {
  std::size_t titled = 0;
  for (auto _ : state) {
    ThoughtMentionBuild build(library, std::nullopt);
    if (!build.makeTitles([] { return false; }, ThreadedParts())) std::abort();
    titled = 0;
    for (const MentionDocument& document : build.titles().documents()) titled += document.generated ? 1 : 0;
    state.PauseTiming();
    build = ThoughtMentionBuild(Collection(), std::nullopt); // its release is not the step's
    state.ResumeTiming();
  }
  state.counters["titled"] = double(titled);
}

void BM_CatalogueTitles(benchmark::State& state) {
  catalogueTitles(state, benchLibrary());
}
BENCHMARK(BM_CatalogueTitles)->Unit(benchmark::kMillisecond);

void BM_CatalogueTitlesMillion(benchmark::State& state) {
  catalogueTitles(state, WarmTenfoldCatalog::tenfold());
}
BENCHMARK(BM_CatalogueTitlesMillion)->Unit(benchmark::kMillisecond);

// The rows the palette asks for as it scrolls: the next 100 listed rows of
// a common word made whole on the worker.
void BM_PaletteNextRowsWorker(benchmark::State& state) {
  WarmCatalog& warm = benchFixture<WarmCatalog>();
  const Collection& library = warm.library;
  const QString query = QStringLiteral("lantern");
  const std::vector<SearchMatch> found =
      *warm.catalog.search(query, SearchScope::all, library, 1, nullptr, PassageExcerpts::later);
  const PresentedRows presented =
      presentSearchRows(found, library, query, warm.catalog.contexts(library, 1, 1),
                        &warm.catalog.availability(library, 1), PassagePreviews::found, SearchRetrieval::kWholeRows);
  // (A smoke run's small library lists fewer.)
  const std::size_t end = std::min(presented.whole + 100, presented.rows.size());
  const std::vector<SearchMatch> listed(presented.rows.begin() + std::ptrdiff_t(presented.whole),
                                        presented.rows.begin() + std::ptrdiff_t(end));
  for (auto _ : state) {
    const std::vector<SearchMatch> whole =
        presentSearchResults(listed, library, query, warm.catalog.contexts(library, 1, 1));
    benchmark::DoNotOptimize(whole.data());
  }
  state.counters["rows"] = double(listed.size());
}
BENCHMARK(BM_PaletteNextRowsWorker)->Unit(benchmark::kMicrosecond);

// Presents a common word's hits (nearly every thought, each at a passage,
// at most 10,000) over and over.
void presentTenThousandHits(benchmark::State& state, PassagePreviews previews) {
  WarmCatalog& warm = benchFixture<WarmCatalog>();
  const Collection& library = benchLibrary();
  std::vector<SearchMatch> hits = *warm.catalog.search(QStringLiteral("lantern"), SearchScope::thoughts, library, 1);
  if (hits.size() > 10000) hits.resize(10000);
  for (auto _ : state) {
    const std::vector<SearchMatch> presented =
        presentSearchResults(hits, library, QStringLiteral("lantern"), warm.catalog.contexts(library, 1, 1),
                             &warm.catalog.availability(library, 1), previews);
    benchmark::DoNotOptimize(presented.data());
  }
  state.counters["hits"] = double(hits.size());
}

// Hits found elsewhere: each passage is excerpted again.
void BM_PresentTenThousandHits(benchmark::State& state) {
  presentTenThousandHits(state, PassagePreviews::excerptAgain);
}
BENCHMARK(BM_PresentTenThousandHits)->Unit(benchmark::kMillisecond);

// The same hits as the worker presents them straight after its search: the
// passages' excerpts are the search's own.
void BM_PresentTenThousandFreshHits(benchmark::State& state) {
  presentTenThousandHits(state, PassagePreviews::current);
}
BENCHMARK(BM_PresentTenThousandFreshHits)->Unit(benchmark::kMillisecond);

struct PaletteStore {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  bench::SearchBenchNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  bench::SilentSearch local;
  MeaningSearch meaning;
  std::unique_ptr<SearchRetrieval> retrieval;
  std::vector<std::vector<SearchMatch>> answers;

  PaletteStore() {
    Archive archive;
    archive.collection = benchLibrary();
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    store = openBenchStore(dir.path(), archive, StoreEnvironment{disk, preferences, clock, delays, neighbours});
    retrieval = std::make_unique<SearchRetrieval>(*store, session(), local, meaning, delays);
    LocalSearchCatalog catalog;
    for (const QString& query : kQueries) {
      const std::vector<SearchMatch> found = *catalog.search(query, SearchScope::all, benchLibrary(), 1);
      answers.push_back(presentSearchResults(found, benchLibrary(), query, catalog.contexts(benchLibrary(), 1, 1),
                                             &catalog.availability(benchLibrary(), 1)));
    }
  }
  ~PaletteStore() {
    retrieval.reset();
    store.reset();
    QCoreApplication::processEvents();
  }
  SearchSession& session() { return static_cast<SearchSession&>(store->searchSession()); }
};

void BM_PaletteKeystrokeGuiThread(benchmark::State& state) {
  PaletteStore& fixture = benchFixture<PaletteStore>();
  std::size_t turn = 0;
  for (auto _ : state) {
    const std::size_t index = turn++ % 4;
    state.PauseTiming();
    // What the worker hands over, moved in as the continuation does.
    std::vector<SearchMatch> rows = fixture.answers[index];
    state.ResumeTiming();
    SearchSession& session = fixture.session();
    session.setQuery(kQueries[index] + QString::number(turn));
    fixture.retrieval->load(currentSearchRequest(*fixture.store, session));
    session.publish({}, std::move(rows), fixture.store->searchContentRevision(session.scope()));
    benchmark::DoNotOptimize(session.selection());
    state.PauseTiming();
    session.setQuery(QString());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PaletteKeystrokeGuiThread)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv, [] {
    sharedBenchFixture<PaletteStore>().reset();
    sharedBenchFixture<WarmCatalog>().reset();
    sharedBenchFixture<WarmTenfoldCatalog>().reset();
  });
}

// The whole import as the sheet runs it, through NotionImportController:
// the picker answers the generated 5,000-page HTML export ZIP (the same
// shape as the preparation benchmark: 8 KB pages with their style sheet,
// an attachment of 40 KB every fifth page, a database every fiftieth), the
// preparation runs on the controller's worker, every page stays chosen and
// the commit copies the attachments and imports into a store on the
// generated 10k-thought / 100k-block library. Timed from choosing until the
// controller holds the result; budget < 10 s. The time until the review
// appears is reported apart (reviewMs). Each iteration imports into a
// freshly opened library (opening it and writing the ZIP are not timed).
// With VELMORA_BENCH_SMOKE set the export is a fiftieth of its size.
#include "Velmora/import/ExportPicker.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/NotionExportGenerator.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace velmora;

namespace {

using WholeImportClock = std::chrono::steady_clock;

int wholeImportScaled(int count) {
  return std::getenv("VELMORA_BENCH_SMOKE") ? std::max(1, count / 50) : count;
}

QTemporaryDir& wholeImportFiles() {
  static QTemporaryDir dir;
  return dir;
}

const QString& wholeImportZip() {
  static const QString path = [] {
    testexport::NotionExportShape shape;
    shape.pages = wholeImportScaled(5000);
    shape.pageBytes = 8000;
    shape.styleBytes = 12'000;
    shape.attachmentEvery = 5;
    shape.attachmentBytes = 40'000;
    shape.databaseEvery = 50;
    shape.databaseRows = 40;
    const QString zip = wholeImportFiles().filePath(QStringLiteral("Notion Export.zip"));
    testexport::writeZip(zip, testexport::generateExport(shape), 6);
    return zip;
  }();
  return path;
}

class ZipAnswer final : public ExportPicker {
public:
  void pickExport(std::function<void(std::optional<QString>)> picked) override { picked(wholeImportZip()); }
};

struct WholeImportLibrary {
  QTemporaryDir dir;
  QTemporaryDir cache;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  SystemClock clock;
  QtDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  TaskQueue work;
  ZipAnswer picker;

  WholeImportLibrary() {
    Archive archive;
    archive.collection = benchLibrary();
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    store = openBenchStore(dir.path(), archive, StoreEnvironment{disk, preferences, clock, delays, neighbours});
  }

  ~WholeImportLibrary() {
    store.reset();
    QCoreApplication::processEvents();
  }
};

void runEventsUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double millisecondsOf(WholeImportClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_WholeImport5000PagesThroughTheController(benchmark::State& state) {
  (void)wholeImportZip();
  WholeImportClock::duration toReview{0};
  std::size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto library = std::make_unique<WholeImportLibrary>();
    auto owned = std::make_unique<NotionImportController>(
        NotionImportControllerSetup{library->picker, library->disk, library->work, library->cache.path()});
    NotionImportController& controller = *owned;
    state.ResumeTiming();

    const auto start = WholeImportClock::now();
    controller.choose();
    runEventsUntil([&] { return controller.plan() || controller.error(); });
    toReview += WholeImportClock::now() - start;
    if (!controller.plan()) {
      state.SkipWithError(controller.error()->toStdString().c_str());
      break;
    }
    pages = controller.plan()->pages.size();
    controller.commit(*library->store);
    runEventsUntil([&] { return !controller.committing(); });
    if (!controller.result()) {
      state.SkipWithError(controller.error().value_or(QStringLiteral("no result")).toStdString().c_str());
      break;
    }

    state.PauseTiming();
    owned.reset();
    library.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["reviewMs"] = benchmark::Counter(millisecondsOf(toReview), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeImport5000PagesThroughTheController)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}

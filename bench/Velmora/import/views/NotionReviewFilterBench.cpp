// The import sheet's review over a 20,000-page plan (a generated export of
// short HTML pages in nested folders, prepared once through the controller,
// not timed) beside the generated 10k-thought / 100k-block library: one
// keystroke in "Find a page" (a character typed, then taken back, in turn,
// after "Page 1"), the filter pass over the plan, the labels and buttons
// following it, and the review painted again at its size in the sheet.
// Budget < 16 ms per keystroke (one frame).
// With VELMORA_BENCH_SMOKE set the plan is a fiftieth of its size.
#include "Velmora/controls/PageChrome.h"
#include "Velmora/import/ExportPicker.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/import/views/NotionImportReview.h"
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

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

int reviewScaled(int count) {
  return std::getenv("VELMORA_BENCH_SMOKE") ? std::max(1, count / 50) : count;
}

class ReviewZipAnswer final : public ExportPicker {
public:
  explicit ReviewZipAnswer(QString zip) : zip_(std::move(zip)) {}
  void pickExport(std::function<void(std::optional<QString>)> picked) override { picked(zip_); }

private:
  QString zip_;
};

struct ReviewFixture {
  QTemporaryDir dir;
  QTemporaryDir cache;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  SystemClock clock;
  QtDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  TaskQueue work;
  std::unique_ptr<ReviewZipAnswer> picker;
  std::unique_ptr<NotionImportController> controller;
  std::unique_ptr<NotionImportReview> review;

  ReviewFixture() {
    Archive archive;
    archive.collection = benchLibrary();
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    store = openBenchStore(dir.path(), archive, StoreEnvironment{disk, preferences, clock, delays, neighbours});

    testexport::NotionExportShape shape;
    shape.pages = reviewScaled(20'000);
    shape.pageBytes = 300;
    shape.attachmentEvery = 0;
    shape.databaseEvery = 0;
    const QString zip = dir.filePath(QStringLiteral("Notion Export.zip"));
    testexport::writeZip(zip, testexport::generateExport(shape));
    picker = std::make_unique<ReviewZipAnswer>(zip);
    controller =
        std::make_unique<NotionImportController>(NotionImportControllerSetup{*picker, disk, work, cache.path()});
    controller->choose();
    while (!controller->plan() && !controller->error()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!controller->plan()) std::abort();

    review = std::make_unique<NotionImportReview>(*controller, *store, Appearance::light);
    // The review's share of the 680 × 650 sheet.
    review->resize(680, 470);
    review->show();
    review->resetForPlan();
    QCoreApplication::processEvents();
  }

  ~ReviewFixture() {
    review.reset();
    controller.reset();
    store.reset();
    QCoreApplication::processEvents();
  }
};

void BM_ReviewRedrawAfterAFilterKeystroke20000Pages(benchmark::State& state) {
  ReviewFixture f;
  QLineEdit* field = f.review->filterField()->field();
  field->setText(QStringLiteral("Page 1"));
  QCoreApplication::processEvents();
  bool typed = false;
  std::int64_t shown = 0;
  for (auto _ : state) {
    if (typed)
      field->backspace();
    else
      field->insert(QStringLiteral("2"));
    typed = !typed;
    // Layout requests the keystroke posted, then a synchronous paint.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    f.review->repaint();
    shown += f.review->model()->rowCount();
  }
  state.counters["pages"] = static_cast<double>(f.controller->plan()->pages.size());
  state.counters["rowsShown"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReviewRedrawAfterAFilterKeystroke20000Pages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv);
}

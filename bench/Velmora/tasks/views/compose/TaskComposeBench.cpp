// The task composing controls on the generated 100k-block library (a small
// one in a smoke run):
// - a keystroke in the move picker's search field: the GUI thread's part
//   (the library handed to the catalogue's worker, nothing else), and the
//   whole way to the listed results (the catalogue built beforehand, as it
//   is after the picker's first search);
// - a keystroke in the composer's capture field, the height measurement
//   included, in a draft of three lines;
// - the label of the composer's chosen thought, told apart from same-titled
//   ones (made on the GUI thread for its destination button).
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/LibraryGenerator.h"
#include "bench/support/SharedFixture.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/controls/PaletteInput.h"
#include "Velmora/store/DestinationContexts.h"
#include "Velmora/store/Preferences.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/tasks/views/compose/TaskCaptureField.h"
#include "Velmora/tasks/views/compose/TaskMovePicker.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

using namespace velmora;

namespace {

const QString kMoveQueries[] = {QStringLiteral("pro"), QStringLiteral("proj"), QStringLiteral("gar"),
                                QStringLiteral("garden")};

struct MovePickerFixture {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  SystemClock clock;
  QtDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<LibraryDisk> disk;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<QWidget> window;
  TaskMovePicker* picker = nullptr;

  MovePickerFixture() {
    Archive archive;
    archive.collection = benchLibrary();
    disk = std::make_unique<LibraryDisk>();
    store = openBenchStore(dir.path(), archive, StoreEnvironment{*disk, preferences, clock, delays, neighbours});
    QString task;
    for (const auto& [id, block] : store->archive().collection.blocks)
      if (block.kind == BlockKind::todo) {
        task = id;
        break;
      }
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    picker = new TaskMovePicker(*store, task, Appearance::light, window.get());
    window->show();
    // The first search builds the catalogue on its worker.
    if (!answered(60000)) std::abort();
  }
  ~MovePickerFixture() {
    window.reset();
    store.reset();
    QCoreApplication::processEvents();
  }
  bool answered(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (picker->shownKey() != picker->searchKey()) {
      if (timer.elapsed() > milliseconds) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
  }
};

void BM_MovePickerKeystrokeGuiThread(benchmark::State& state) {
  MovePickerFixture& f = benchFixture<MovePickerFixture>();
  std::size_t turn = 0;
  for (auto _ : state) {
    f.picker->input()->setText(kMoveQueries[turn++ % 4]);
    state.PauseTiming();
    if (!f.answered(10000)) state.SkipWithError("no answer");
    state.ResumeTiming();
  }
}
// A fixed count: each measured keystroke waits (untimed) for its answer.
BENCHMARK(BM_MovePickerKeystrokeGuiThread)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_MovePickerKeystrokeToResults(benchmark::State& state) {
  MovePickerFixture& f = benchFixture<MovePickerFixture>();
  std::size_t turn = 0;
  for (auto _ : state) {
    f.picker->input()->setText(kMoveQueries[turn++ % 4]);
    if (!f.answered(10000)) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_MovePickerKeystrokeToResults)->Unit(benchmark::kMillisecond);

struct CaptureFixture {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  TaskCaptureField* field = new TaskCaptureField(window.get());
  CaptureFixture() {
    window->resize(700, 300);
    field->setGeometry(0, 0, 650, 32);
    window->show();
    field->setDraft(
        QStringLiteral("Pick up the dry cleaning\u2028then the parcel from the post office\u2028and call "));
    QCoreApplication::processEvents();
  }
};

void BM_CaptureFieldKeystroke(benchmark::State& state) {
  CaptureFixture& f = benchFixture<CaptureFixture>();
  int typed = 0;
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(f.field, &press);
    if (++typed % 200 == 0) {
      state.PauseTiming();
      f.field->setDraft(QStringLiteral("Pick up the dry cleaning\u2028then the parcel\u2028and call "));
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_CaptureFieldKeystroke)->Unit(benchmark::kMicrosecond);

void BM_ComposerDestinationLabel(benchmark::State& state) {
  const Collection& library = benchLibrary();
  // A titled thought: an untitled one is never told apart.
  QString thought;
  for (int i = 1; thought.isEmpty() && i < 100; ++i)
    if (const Thought* found = library.thoughts.find(generatedThoughtID(i)); found && !found->title.isEmpty())
      thought = generatedThoughtID(i);
  if (thought.isEmpty()) state.SkipWithError("no titled thought");
  for (auto _ : state) {
    const QString title = DestinationContexts::buildFor({thought}, library, false).thoughtTitle(thought, library);
    benchmark::DoNotOptimize(title);
  }
  state.counters["thoughts"] = double(library.thoughts.size());
}
BENCHMARK(BM_ComposerDestinationLabel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] {
    sharedBenchFixture<MovePickerFixture>().reset();
    sharedBenchFixture<CaptureFixture>().reset();
  });
}

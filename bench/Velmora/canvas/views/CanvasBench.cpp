// The workspace canvas on the generated 10k-thought / 100k-block library,
// with a workspace of 500 cards (a 25 × 20 grid, consecutive cards
// connected), drawn offscreen at 1600 × 1000 with every card on screen:
// - a pan frame: the camera moved 40 × 20 points, as a drag or a scroll
//   moves it in one frame, and the canvas drawn (budget 8 ms);
// - a zoom frame: the camera zoomed 1.1× about a point and the canvas drawn
//   (budget 8 ms), and the redraw once that zoom settled (budget 16 ms),
//   also measured at zooms never drawn before;
// - a drag frame: one pointer move of a dragged card and the canvas drawn
//   (budget 4 ms);
// - the scene derived again after a library change: a connection added,
//   the store's coalesced signal delivered (budget 8 ms);
// - the first show: the canvas made, measured, fitted and drawn once, with
//   nothing kept from an earlier show (budget 300 ms), and the same once
//   an earlier canvas left its measured cards behind; the paint makes the
//   pictures it has time for and draws the other cards blank;
// - the first show until every card in view is drawn from its picture, the
//   turns after the first paint making the rest (`longestTurnMs`, the
//   longest of the first paint and the turns after it, budget 50 ms);
// - the shown places of 100 cards stacked at one point (budget 50 ms).
#include "Velmora/canvas/CanvasLayout.h"
#include "Velmora/canvas/scene/CanvasCamera.h"
#include "Velmora/canvas/views/CanvasCardShelf.h"
#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/store/AppStore.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"

#include "bench/support/BenchLibrary.h"
#include "core/model/Availability.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

using namespace velmora;

namespace {

const QString kCanvasWorkspace = QStringLiteral("BENCH-CANVAS");
const QSize kView(1600, 1000);

struct Fixture : MarkedBenchStore {
  std::vector<ContentRef> refs;
  std::unique_ptr<WorkspaceCanvas> canvas;
  QImage frame{kView, QImage::Format_ARGB32_Premultiplied};

  Fixture() {
    Archive archive;
    archive.collection = generateLibrary(benchLibraryShape());
    std::vector<Card> cards;
    for (const auto& [id, thought] : archive.collection.thoughts) {
      if (cards.size() == 500) break;
      if (thought.trashed) continue;
      Card card;
      card.ref = ContentRef::thought(id);
      card.x = 360.0 * static_cast<double>(cards.size() % 25);
      card.y = 320.0 * static_cast<double>(cards.size() / 25);
      card.kept = true;
      card.manuallyPlaced = true;
      cards.push_back(card);
      refs.push_back(card.ref);
    }
    for (std::size_t i = 1; i < refs.size(); ++i) connect(archive.collection, refs[i - 1], refs[i]);
    Workspace workspace = Workspace::make(kCanvasWorkspace, QStringLiteral("Canvas"), std::nullopt, cards, clock);
    workspace.saved = true;
    archive.collection.workspaces.set(workspace.id, workspace);
    archive.session = AppSession{std::nullopt, kCanvasWorkspace, true};
    open(std::move(archive));
    canvas = makeCanvas();
  }

  std::unique_ptr<WorkspaceCanvas> makeCanvas() {
    auto made = std::make_unique<WorkspaceCanvas>(*store, kCanvasWorkspace, Appearance::light);
    made->resize(kView);
    made->show();
    store->moveCanvasCamera(kCanvasWorkspace, CanvasCamera::fitting(made->scene().bounds(), QSizeF(kView)));
    return made;
  }

  void draw() {
    QPainter painter(&frame);
    canvas->render(&painter);
  }

  // Lets a zoom settle and its pictures be made, so a benchmark starts from
  // a canvas already shown (untimed).
  void settle() {
    wait(300);
    draw();
  }

  // Every card on screen again, as an earlier benchmark may have left the
  // camera elsewhere, and settled.
  void fit() {
    store->moveCanvasCamera(kCanvasWorkspace, CanvasCamera::fitting(canvas->scene().bounds(), QSizeF(kView)));
    settle();
  }

  static void wait(int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
};

// The timed work of a benchmark under one name, so a profiler can collect
// it alone (valgrind --tool=callgrind --toggle-collect='*timedWork*').
template <class Work>
[[gnu::noinline]] void timedWork(Work&& work) {
  work();
}

// Pans of 40 × 20 points a frame, eight one way and eight back, so the
// canvas stays where it was.
void BM_CanvasPanFrame(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  f.settle();
  // The smoke run's small library holds fewer thoughts than the workspace's 500.
  state.counters["cards"] = static_cast<double>(f.canvas->scene().displayed().size());
  int frame = 0;
  for (auto _ : state) {
    const QPointF step = (frame++ / 8) % 2 == 0 ? QPointF(40, 20) : QPointF(-40, -20);
    timedWork([&] {
      const CanvasViewport now = f.canvas->viewport();
      f.store->moveCanvasCamera(kCanvasWorkspace, CanvasCamera::panned(now, step));
      f.draw();
    });
  }
}
BENCHMARK(BM_CanvasPanFrame)->Unit(benchmark::kMillisecond);

// Zooms of 1.1× about a point off the centre, four in and four out, each
// frame drawn while the zoom moves.
void BM_CanvasZoomFrame(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  f.settle();
  int frame = 0;
  for (auto _ : state) {
    const double factor = (frame++ / 4) % 2 == 0 ? 1.1 : 1 / 1.1;
    timedWork([&] {
      const CanvasViewport now = f.canvas->viewport();
      f.store->moveCanvasCamera(kCanvasWorkspace, CanvasCamera::magnified(now, factor, QPointF(200, 100)));
      f.draw();
    });
  }
}
BENCHMARK(BM_CanvasZoomFrame)->Unit(benchmark::kMillisecond);

// Zoom steps of about 1.1×, each left to settle (untimed), then the frame
// that draws the cards again at the zoom reached. `drift` makes each step
// a little larger than the one before, so no zoom is ever reached twice.
struct ZoomSteps {
  Fixture& f;
  double drift;
  int step = 0;

  // The next step, drawn as the zoom moves.
  void move() {
    const double factor = ((step / 4) % 2 == 0 ? 1.1 : 1 / 1.1) * (1 + drift * step);
    ++step;
    const CanvasViewport now = f.canvas->viewport();
    f.store->moveCanvasCamera(kCanvasWorkspace, CanvasCamera::magnified(now, factor, QPointF(200, 100)));
    f.draw();
  }

  // The next step, left to settle without painting, so the next frame is
  // the one that draws the cards from their pictures at the zoom reached.
  void next() {
    move();
    f.canvas->setUpdatesEnabled(false);
    QElapsedTimer waited;
    waited.start();
    while (!f.canvas->zoomSettled() && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    f.canvas->setUpdatesEnabled(true);
  }
};

void zoomSettledFrames(benchmark::State& state, double drift) {
  Fixture& f = benchFixture<Fixture>();
  f.fit();
  ZoomSteps steps{f, drift};
  // Four steps in and four out (untimed) before the timed ones, so with no
  // drift every zoom timed was drawn a moment ago.
  if (drift == 0)
    for (int i = 0; i < 8; ++i) {
      steps.next();
      f.draw();
    }
  for (auto _ : state) {
    state.PauseTiming();
    steps.next();
    state.ResumeTiming();
    timedWork([&] { f.draw(); });
  }
  state.counters["zoom"] = f.canvas->viewport().zoom;
}

// Each zoom reached was drawn a moment ago (budget 16 ms).
void BM_CanvasZoomSettled(benchmark::State& state) {
  zoomSettledFrames(state, 0);
}
BENCHMARK(BM_CanvasZoomSettled)->Unit(benchmark::kMillisecond)->Iterations(16);

// The same steps, each to a zoom never drawn before: the settled frame
// shows the cards' pictures at the nearest zoom drawn, scaled.
void BM_CanvasZoomSettledNewZoom(benchmark::State& state) {
  zoomSettledFrames(state, 0.001);
}
BENCHMARK(BM_CanvasZoomSettledNewZoom)->Unit(benchmark::kMillisecond)->Iterations(16);

// Zoom steps to zooms never drawn before, each from the frame drawn as the
// zoom moves until the settled frame: every turn of the event loop while
// the zoom settles and the cards' pictures at it are made, each followed
// by a frame. The time of them all (the wait for the zoom to settle
// included), with the longest turn and its frame (budget 16 ms).
void BM_CanvasZoomSettling(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  f.fit();
  ZoomSteps steps{f, 0.001};
  double longest = 0;
  double longestCPU = 0;
  const auto threadCPU = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
  };
  for (auto _ : state) {
    state.PauseTiming();
    steps.move();
    // Frames come from the benchmark alone, one after each turn.
    f.canvas->setUpdatesEnabled(false);
    state.ResumeTiming();
    timedWork([&] {
      QElapsedTimer turn;
      for (bool settled = false; !settled;) {
        turn.start();
        const double cpu = threadCPU();
        QCoreApplication::processEvents();
        settled = f.canvas->zoomSettled();
        f.draw();
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        longestCPU = std::max(longestCPU, threadCPU() - cpu);
      }
    });
    state.PauseTiming();
    f.canvas->setUpdatesEnabled(true);
    state.ResumeTiming();
  }
  state.counters["longest_turn_ms"] = longest;
  state.counters["longest_turn_cpu_ms"] = longestCPU;
}
BENCHMARK(BM_CanvasZoomSettling)->Unit(benchmark::kMillisecond)->Iterations(16);

void BM_CanvasDragFrame(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  f.settle();
  const QPointF start = f.canvas->cardViewRect(f.refs[f.refs.size() / 2]).center();
  QMouseEvent press(QEvent::MouseButtonPress, start, f.canvas->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(f.canvas.get(), &press);
  double offset = 10;
  for (auto _ : state) {
    const QPointF at = start + QPointF(offset, offset / 2);
    offset = offset > 40 ? 10 : offset + 1;
    timedWork([&] {
      QMouseEvent move(QEvent::MouseMove, at, f.canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(f.canvas.get(), &move);
      f.draw();
    });
  }
  if (!f.canvas->drag().movement()) state.SkipWithError("no card was dragged");
  // The drag ends where it began: nothing moves.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(f.canvas.get(), &escape);
  QMouseEvent release(QEvent::MouseButtonRelease, start, f.canvas->mapToGlobal(start), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(f.canvas.get(), &release);
}
BENCHMARK(BM_CanvasDragFrame)->Unit(benchmark::kMillisecond);

void BM_CanvasSceneAfterLibraryChange(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  f.settle();
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Archive changed = f.store->archive();
    const std::size_t n = f.refs.size();
    connect(changed.collection, f.refs[i % n], f.refs[(i * 7 + 3) % n]);
    ++i;
    f.store->setArchive(std::move(changed));
    state.ResumeTiming();
    // The store publishes its change on the next turn; the canvas derives
    // its scene from it there.
    timedWork([] { QCoreApplication::processEvents(); });
  }
}
BENCHMARK(BM_CanvasSceneAfterLibraryChange)->Unit(benchmark::kMillisecond);

// A canvas made, measured, fitted and drawn once; the one before it goes
// with the measured cards it leaves behind (untimed) when `cold`.
void showCanvas(benchmark::State& state, bool cold) {
  Fixture& f = benchFixture<Fixture>();
  CanvasCardShelf::of(*f.store).clear();
  if (!cold) f.makeCanvas().reset();
  for (auto _ : state) {
    std::unique_ptr<WorkspaceCanvas> shown;
    timedWork([&] {
      shown = f.makeCanvas();
      QImage image(kView, QImage::Format_ARGB32_Premultiplied);
      QPainter painter(&image);
      shown->render(&painter);
    });
    state.PauseTiming();
    shown.reset();
    if (cold) CanvasCardShelf::of(*f.store).clear();
    state.ResumeTiming();
  }
}

void BM_CanvasFirstShow(benchmark::State& state) {
  showCanvas(state, true);
}
BENCHMARK(BM_CanvasFirstShow)->Unit(benchmark::kMillisecond);

// The workspace shown again after another canvas showed it: its cards are
// taken back as they were measured.
void BM_CanvasShownAgain(benchmark::State& state) {
  showCanvas(state, false);
}
BENCHMARK(BM_CanvasShownAgain)->Unit(benchmark::kMillisecond);

// The first show until every card in view shows its writing: the canvas
// made and painted, then the event loop's turns until its pictures are all
// made and drawn, the first paint and each turn after it timed. /1 makes
// every picture in the first paint, as the canvas did before it drew cards
// blank when out of time.
void BM_CanvasFirstShowUntilEveryPicture(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  double longest = 0;
  for (auto _ : state) {
    CanvasCardShelf::of(*f.store).clear();
    std::unique_ptr<WorkspaceCanvas> shown;
    timedWork([&] {
      shown = f.makeCanvas();
      if (state.range(0) == 1) shown->setPictureSlice(std::chrono::hours(1));
      QElapsedTimer turn;
      turn.start();
      QImage image(kView, QImage::Format_ARGB32_Premultiplied);
      {
        QPainter painter(&image);
        shown->render(&painter);
      }
      longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
      while (shown->picturesPending()) {
        turn.restart();
        QCoreApplication::processEvents();
        {
          QPainter painter(&image);
          shown->render(&painter);
        }
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
      }
    });
    state.PauseTiming();
    shown.reset();
    state.ResumeTiming();
  }
  state.counters["longestTurnMs"] = longest;
}
BENCHMARK(BM_CanvasFirstShowUntilEveryPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DisplayedStackedCards(benchmark::State& state) {
  std::vector<Card> stacked(100);
  for (std::size_t i = 0; i < stacked.size(); ++i) {
    stacked[i].ref = ContentRef::thought(QString::number(i));
    stacked[i].kept = i % 3 != 0;
  }
  for (auto _ : state) benchmark::DoNotOptimize(CanvasLayout::displayed(stacked, {}));
}
BENCHMARK(BM_DisplayedStackedCards)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

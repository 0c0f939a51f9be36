// Find and the reading position on a 5,000-block thought of the generated
// 100k-block library (1,000 in a smoke run), in the editor at the size of
// the focused-thought page of a 1120 by 800 window, offscreen, with a real
// store over a library file:
// - the query changing in the find bar (each keystroke: the matches over
//   every block, the active match chosen, selected and scrolled to);
// - the highlights of about 20,000 matches painted for one viewport while
//   scrolling (the find bar's share of a frame), and the whole frame with
//   them for reference;
// - noting the reading position once (anchors of the caret and the top
//   line, handed to the store).
// Counters: matches, blocks.
#include "Velmora/editor/find/DocumentFindController.h"
#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/editor/find/FindBar.h"
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchMain.h"
#include "bench/support/SharedFixture.h"

#include "bench/support/BenchLibrary.h"
#include "bench/support/LibraryGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

const ContentRef kFindThought = ContentRef::thought(generatedThoughtID(0));

// A query the generated words hold about 20,000 times in the thought.
const QString kManyMatches = QStringLiteral("o");

struct FindFixture : BenchEditorPage {
  FindFixture() {
    LibraryShape shape = benchLibraryShape();
    shape.firstThoughtBlocks = std::getenv("VELMORA_BENCH_SMOKE") ? 1000 : 5000;
    open(generateLibrary(shape), kFindThought);
  }

  DocumentFindController& find() {
    if (!view()->findBarOpen()) view()->showDocumentFind();
    return *view()->documentFind();
  }
  void query(const QString& text) { find().bar().field()->setText(text); }
  double blocks() const { return static_cast<double>(coordinator().lastBlocks().size()); }
};

void BM_FindQueryUpdate(benchmark::State& state) {
  FindFixture& f = benchFixture<FindFixture>();
  f.coordinator().setSelectedRange({f.view()->editorText().length() / 2, 0});
  f.query(QString());
  FindFixture::settle();
  // Typing on and back: "har" and "harb" (harbor), alternately.
  const QString queries[] = {QStringLiteral("har"), QStringLiteral("harb")};
  std::size_t turn = 0;
  for (auto _ : state) {
    f.query(queries[turn++ % 2]);
    state.PauseTiming();
    FindFixture::settle();
    state.ResumeTiming();
  }
  state.counters["matches"] = static_cast<double>(f.find().matches().size());
  state.counters["blocks"] = f.blocks();
}
BENCHMARK(BM_FindQueryUpdate)->Unit(benchmark::kMillisecond);

// Scrolls through the thought a wheel step at a time with the highlights of
// kManyMatches shown; `whole` paints the viewport, otherwise only the
// highlights are painted, into an image the viewport's size.
void paintMatches(benchmark::State& state, bool whole) {
  FindFixture& f = benchFixture<FindFixture>();
  f.coordinator().setSelectedRange({0, 0});
  f.query(kManyMatches);
  FindFixture::settle();
  QScrollBar* scroll = f.view()->verticalScrollBar();
  const int top = scroll->maximum() / 4;
  const int bottom = scroll->maximum() * 3 / 4;
  scroll->setValue(top);
  f.view()->viewport()->repaint();
  QImage canvas(f.view()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> frames;
  for (auto _ : state) {
    int next = scroll->value() + 120;
    if (next > bottom) next = top;
    scroll->setValue(next);
    const QRectF dirty(f.view()->scrollOffset(), QSizeF(f.view()->viewport()->size()));
    const auto start = Steady::now();
    if (whole) {
      f.view()->viewport()->repaint();
    } else {
      QPainter painter(&canvas);
      painter.translate(-f.view()->scrollOffset());
      f.find().drawHighlights(painter, dirty);
    }
    const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
    state.SetIterationTime(elapsed);
    frames.push_back(elapsed * 1000);
  }
  std::ranges::sort(frames);
  if (!frames.empty()) state.counters["medianMs"] = frames[frames.size() / 2];
  state.counters["matches"] = static_cast<double>(f.find().matches().size());
}

void BM_PaintManyMatchHighlights(benchmark::State& state) {
  paintMatches(state, false);
}
BENCHMARK(BM_PaintManyMatchHighlights)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PaintFrameWithManyMatches(benchmark::State& state) {
  paintMatches(state, true);
}
BENCHMARK(BM_PaintFrameWithManyMatches)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadingPositionCapture(benchmark::State& state) {
  FindFixture& f = benchFixture<FindFixture>();
  f.view()->closeDocumentFind(false, false);
  f.coordinator().setSelectedRange({f.view()->editorText().length() / 3, 0});
  FindFixture::settle();
  QScrollBar* scroll = f.view()->verticalScrollBar();
  EditorReading& reading = f.coordinator().reading();
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Another place each time, so the store takes every position.
    scroll->setValue(scroll->maximum() / 3 + (step++ % 50) * 37);
    reading.markPositionDirty();
    state.ResumeTiming();
    reading.captureReadingPosition(false);
  }
  state.counters["blocks"] = f.blocks();
}
BENCHMARK(BM_ReadingPositionCapture)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<FindFixture>().reset(); });
}

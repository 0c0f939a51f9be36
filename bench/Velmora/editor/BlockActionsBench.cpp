// The editor's block actions and block geometry on the 2,000-block thought
// of the generated 100k-block library (1,000 in a smoke run), in the editor
// at the size of the focused-thought page of a 1120 by 800 window,
// offscreen, with a real store over a library file:
// - painting one viewport while scrolling, with 500 blocks selected as
//   blocks (layout of what comes into view, the highlight, the text);
// - the block under a point, from the cached frames, and the first look-up
//   after a change, when none is cached;
// - duplicating 200 selected blocks, command to persisted step;
// - moving 200 blocks into another thought, command to persisted step.
#include "Velmora/editor/BlockActions.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/StoreNeighbours.h"
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchMain.h"
#include "bench/support/SharedFixture.h"

#include "bench/support/BenchLibrary.h"
#include "core/model/Availability.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

const ContentRef kThought = ContentRef::thought(generatedThoughtID(0));

struct Fixture : BenchEditorPage {
  Fixture() { open(benchEditorLibrary(), kThought); }

  BlockEditor* editor() const { return shown.get(); }
  // `count` ids from the middle of the thought.
  std::vector<QString> middleIDs(std::size_t count) const {
    const std::vector<Block>& blocks = coordinator().lastBlocks();
    const std::size_t first = blocks.size() / 2 - count / 2;
    std::vector<QString> ids;
    for (std::size_t i = first; i < first + count && i < blocks.size(); ++i) ids.push_back(blocks[i].id);
    return ids;
  }
};

// Scrolls through the middle of the thought a wheel step (120 points) at a
// time, wrapping around, and paints the viewport at each step.
void scrollAndPaint(benchmark::State& state, Fixture& f, double top, double bottom) {
  QScrollBar* scroll = f.view()->verticalScrollBar();
  scroll->setValue(static_cast<int>(top));
  f.view()->viewport()->repaint();
  std::vector<double> frames;
  for (auto _ : state) {
    int next = scroll->value() + 120;
    if (next > bottom) next = static_cast<int>(top);
    const auto start = Steady::now();
    scroll->setValue(next);
    f.view()->viewport()->repaint();
    const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
    state.SetIterationTime(elapsed);
    frames.push_back(elapsed * 1000);
  }
  std::ranges::sort(frames);
  if (!frames.empty()) state.counters["medianMs"] = frames[frames.size() / 2];
}

// One frame of scrolling with 500 blocks selected as blocks.
void BM_PaintScrollingOverASelection(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  const std::vector<QString> selected = f.middleIDs(500);
  f.coordinator().selectWritingBlocks(selected);
  Fixture::settle();
  scrollAndPaint(state, f, f.view()->blockFrame(selected.front())->top(),
                 f.view()->blockFrame(selected.back())->bottom());
  state.counters["selected"] = static_cast<double>(f.view()->structuralSelectionIDs()->size());
  f.coordinator().setSelectedRange({0, 0});
  Fixture::settle();
}
BENCHMARK(BM_PaintScrollingOverASelection)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same frames with nothing selected: Qt's layout and text painting alone.
void BM_PaintScrollingWithoutASelection(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  const std::vector<QString> region = f.middleIDs(500);
  f.coordinator().setSelectedRange({0, 0});
  Fixture::settle();
  scrollAndPaint(state, f, f.view()->blockFrame(region.front())->top(), f.view()->blockFrame(region.back())->bottom());
}
BENCHMARK(BM_PaintScrollingWithoutASelection)->UseManualTime()->Unit(benchmark::kMillisecond);

// The block under a point, the frames cached.
void BM_BlockAtAPoint(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  const double height = f.view()->document()->size().height();
  f.view()->blockAt({10, 0});
  double y = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    y += 97.3;
    if (y > height) y -= height;
    found += f.view()->blockAt({10, y}).has_value();
  }
  state.counters["found"] =
      static_cast<double>(found) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_BlockAtAPoint)->Unit(benchmark::kMicrosecond);

// The first look-up after a change, when no frame is cached.
void BM_BlockAtAPointAfterAChange(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  for (auto _ : state) {
    f.coordinator().clearGeometryCaches();
    benchmark::DoNotOptimize(f.view()->blockAt({10, 100}));
  }
}
BENCHMARK(BM_BlockAtAPointAfterAChange)->Unit(benchmark::kMicrosecond);

void BM_Duplicate200Blocks(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  const std::vector<QString> ids = f.middleIDs(200);
  for (auto _ : state) {
    state.PauseTiming();
    f.coordinator().selectWritingBlocks(ids);
    const std::size_t steps = f.store->archive().history.find(kThought.id())
                                  ? f.store->archive().history.find(kThought.id())->undo.size()
                                  : 0;
    state.ResumeTiming();
    BlockActions::duplicateSelectedBlocks(f.coordinator());
    state.PauseTiming();
    const History* history = f.store->archive().history.find(kThought.id());
    if (!history || history->undo.size() != steps + 1) state.SkipWithError("no step");
    f.undo();
    state.ResumeTiming();
  }
  state.counters["blocks"] = static_cast<double>(f.coordinator().lastBlocks().size());
}
BENCHMARK(BM_Duplicate200Blocks)->Unit(benchmark::kMillisecond);

void BM_Move200BlocksToAnotherThought(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  const std::vector<QString> ids = f.middleIDs(200);
  const QString target = generatedThoughtID(1);
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = f.coordinator().lastBlocks().size();
    state.ResumeTiming();
    BlockActions::moveBlocksToThought(f.coordinator(), ids, target);
    state.PauseTiming();
    if (f.coordinator().lastBlocks().size() >= before) state.SkipWithError("nothing moved");
    f.undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Move200BlocksToAnotherThought)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

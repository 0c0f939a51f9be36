// A block drag over the 2,000-block thought of the generated 100k-block
// library (1,000 in a smoke run), in the editor at the focused page's size,
// offscreen, with a real store over a library file: one drag move, the
// pointer at a new height of the viewport each time, from the check that
// the drag is this editor's own through the drop target (a binary search of
// the cached block frames) to the drop line's repaint request. The view
// stands in the middle of the thought, so the search covers every block;
// the pointer stays away from the edges, where a move would also scroll.
// A second run does the same with the thought's first toggle folded, where
// the target's index is looked up among the hidden blocks too.
// Counters: blocks, distinct targets seen.
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/LibraryGenerator.h"
#include "bench/support/SharedFixture.h"

#include "Velmora/editor/clipboard/BlockDrops.h"
#include "Velmora/editor/find/Folding.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>
#include <set>

using namespace velmora;

namespace {

const ContentRef kDropThought = ContentRef::thought(generatedThoughtID(0));

struct DropFixture : BenchEditorPage {
  QMimeData dragged;

  DropFixture() { open(benchEditorLibrary(), kDropThought); }

  // A drag of the first block, as its handle starts one.
  void startDrag() {
    const QString id = coordinator().lastBlocks().front().id;
    dragged.setData(BlockDrops::kReorderType, id.toUtf8());
    view()->drops().dragBegan(id, {id});
  }
  void scrollToMiddle() {
    QScrollBar* vertical = view()->verticalScrollBar();
    vertical->setValue((vertical->minimum() + vertical->maximum()) / 2);
    settle();
  }
  // Folds or unfolds the thought's first toggle, as its disclosure does.
  // False when the thought has no toggle.
  bool foldFirstToggle(bool folded) {
    const std::vector<Block>& blocks = coordinator().lastBlocks();
    const auto toggle = std::ranges::find(blocks, BlockKind::toggle, &Block::kind);
    if (toggle == blocks.end()) return false;
    Folding::setSectionCollapsed(coordinator(), toggle->id, folded);
    settle();
    return true;
  }
};

void dragMoves(benchmark::State& state, bool folded) {
  DropFixture& f = benchFixture<DropFixture>();
  if (!f.foldFirstToggle(folded) && folded) {
    state.SkipWithError("the thought has no toggle");
    return;
  }
  f.scrollToMiddle();
  f.startDrag();
  BlockDrops& drops = f.view()->drops();
  const int height = f.view()->viewport()->height();
  // Heights between the autoscroll margins, in steps that cross blocks.
  const int top = 40;
  const int span = std::max(height - 2 * top, 1);
  int step = 0;
  std::set<qsizetype> targets;
  for (auto _ : state) {
    const double y = top + (step * 37) % span;
    ++step;
    benchmark::DoNotOptimize(drops.updateBlockDrop(f.dragged, f.view(), QPointF(200, y), false));
    if (const std::optional<qsizetype>& index = drops.dropInsertionIndex()) targets.insert(*index);
  }
  if (targets.empty()) state.SkipWithError("no drop target was found");
  drops.dragEnded();
  state.counters["blocks"] = static_cast<double>(f.coordinator().lastBlocks().size());
  state.counters["targets"] = static_cast<double>(targets.size());
  if (folded) f.foldFirstToggle(false);
}

void BM_DropTargetPerDragMove(benchmark::State& state) {
  dragMoves(state, false);
}
BENCHMARK(BM_DropTargetPerDragMove)->Unit(benchmark::kMicrosecond);

void BM_DropTargetPerDragMoveWithAFold(benchmark::State& state) {
  dragMoves(state, true);
}
BENCHMARK(BM_DropTargetPerDragMoveWithAFold)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<DropFixture>().reset(); });
}

// Dropping a block drag: the boundary under the pointer, moving and
// copying as one labelled step, and the drags that drop nothing.
#include "ControlsFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/clipboard/BlockDrops.h"
#include "Velmora/editor/controls/GutterControls.h"
#include "Velmora/store/StoreViewports.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Runs block drags against a live three-paragraph editor and checks both the drop position and
// what reaches the library. dropTarget() turns a document height into a gap between blocks and the
// height of the insertion line. A whole drag goes through dragBegan, updateBlockDrop,
// performBlockDrop and dragEnded, in that order, and the tests read the stored order, the step
// count and the label afterwards. Refused drags have to leave all of these as they were.
std::vector<QString> blockDropIDs(const std::vector<Block>& blocks) {
  std::vector<QString> ids;
  for (const Block& block : blocks) ids.push_back(block.id);
  return ids;
}

struct DropPage : ControlsPage {
  explicit DropPage(std::vector<Block> blocks = {paragraph("A", "alpha"), paragraph("B", "beta"),
                                                 paragraph("C", "gamma")})
      : ControlsPage(std::move(blocks)) {}

  BlockDrops& drops() { return view().drops(); }
  // The optional is dereferenced unchecked, so `id` must name a block that has a frame in the
  // view.
  QRectF frame(const QString& id) { return *view().blockFrame(id); }
  // The viewport point at a document height.
  QPointF at(double y) { return QPointF(200, y - view().scrollOffset().y()); }
  // Tells the editor which blocks are being carried, then returns a payload made from `id` alone.
  // The two have to agree: a payload naming a different block from the one given to dragBegan is
  // ignored. The caller owns the payload.
  std::unique_ptr<QMimeData> startDrag(const QString& id, std::vector<QString> carried) {
    drops().dragBegan(id, std::move(carried));
    return std::unique_ptr<QMimeData>(GutterRules::dragData(id));
  }
};

// Probes heights around the middle of the blocks. The heights are document heights, as blockFrame
// gives them, so they go to dropTarget without the scroll correction that at() makes for pointer
// positions.
TEST(BlockDrops, TheBoundaryFollowsTheMiddleOfEachBlock) {
  DropPage page;
  const QRectF a = page.frame("A");
  const QRectF b = page.frame("B");
  const QRectF c = page.frame("C");
  struct Case {
    const char* name;
    double y;
    BlockDrops::DropTarget expected;
  };
  // The index counts gaps: 0 is above A and 3 is below C. The line is drawn 3 above the block that
  // follows the gap, or 3 below the last block. Above the first block it is kept at 1 or more:
  // with a top of 2, 2 - 3 would give -1, so 1 is used.
  const std::vector<Case> cases = {
      {"upper half of the first block", a.top() + 2, {0, std::max(a.top() - 3, 1.0)}},
      {"lower half of the first block", a.bottom() - 2, {1, b.top() - 3}},
      {"upper half of the last block", c.center().y() - 1, {2, c.top() - 3}},
      {"below the middle of the last block", c.center().y() + 1, {3, c.bottom() + 3}},
      {"far below", c.bottom() + 400, {3, c.bottom() + 3}},
  };
  for (const Case& test : cases) {
    const std::optional<BlockDrops::DropTarget> target = page.drops().dropTarget(test.y);
    ASSERT_TRUE(target) << test.name;
    EXPECT_EQ(*target, test.expected) << test.name;
  }
}

TEST(BlockDrops, AFoldedToggleCountsItsHiddenBlocks) {
  ControlsPage page({Block::make("T", BlockKind::toggle, "toggle"),
                     Block::make("H", BlockKind::paragraph, "hidden", {}, false, 1), paragraph("P", "after")},
                    [](LiveEditor& live) {
                      LibraryPresentation::FoldedBlocks folded;
                      folded.set(live.thought.id(), std::set<QString>{"T"});
                      live.store->viewports().presentation().foldedBlocks = folded;
                    });
  // Only T and P are visible, but H still holds index 1 in the block list. The gap above P is
  // therefore 2 and the one below it 3; counting visible blocks would give 1 and 2 and drop into
  // the folded part.
  const QRectF p = *page.view().blockFrame("P");
  EXPECT_EQ(page.view().drops().dropTarget(p.top() + 1)->index, 2);
  EXPECT_EQ(page.view().drops().dropTarget(p.bottom() + 50)->index, 3);
}

TEST(BlockDrops, AMoveAndACopyAreOneStepEach) {
  DropPage page;
  const auto data = page.startDrag("A", {"A"});
  // A point 20 below C falls in the last gap, index 3, so taking A out and putting it there gives
  // B, C, A.
  EXPECT_EQ(page.drops().updateBlockDrop(*data, &page.view(), page.at(page.frame("C").bottom() + 20), false),
            Qt::MoveAction);
  ASSERT_TRUE(page.drops().insertionY());
  EXPECT_TRUE(page.drops().performBlockDrop(*data, &page.view(), false));
  page.drops().dragEnded();
  EXPECT_EQ(blockDropIDs(page.live.stored()), (std::vector<QString>{"B", "C", "A"}));
  EXPECT_EQ(page.live.steps(), 1u);
  EXPECT_EQ(page.live.newestStep().label, "Move blocks");
  // The insertion line existed during the drag, as asserted above, and must be gone once the drag
  // is over, or it would stay painted on the page.
  EXPECT_FALSE(page.drops().insertionY());

  // Ctrl at the drop copies.
  const auto again = page.startDrag("B", {"B"});
  // B now comes first, so a point just inside its top means gap 0. The copy lands there under a
  // new id and pushes the original B to index 1, making four blocks.
  EXPECT_EQ(page.drops().updateBlockDrop(*again, &page.view(), page.at(page.frame("B").top() + 1), true),
            Qt::CopyAction);
  EXPECT_TRUE(page.drops().performBlockDrop(*again, &page.view(), true));
  page.drops().dragEnded();
  const std::vector<Block> stored = page.live.stored();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].text, "beta");
  EXPECT_NE(stored[0].id, "B");
  EXPECT_EQ(stored[1].id, "B");
  EXPECT_EQ(page.live.steps(), 2u);
  EXPECT_EQ(page.live.newestStep().label, "Duplicate blocks");
}

// Starts one real drag of A, then offers it in ways that must be refused. The step count and
// stored order are checked once at the end, so they cover all the cases together.
TEST(BlockDrops, DragsThatAreNotThisEditorsOwnDropNothing) {
  DropPage page;
  const auto data = page.startDrag("A", {"A"});
  const QPointF below = page.at(page.frame("C").bottom() + 20);
  {
    SCOPED_TRACE("another editor's drag");
    QWidget other;
    EXPECT_EQ(page.drops().updateBlockDrop(*data, &other, below, false), Qt::IgnoreAction);
    EXPECT_FALSE(page.drops().insertionY());
    EXPECT_FALSE(page.drops().performBlockDrop(*data, &other, false));
  }
  {
    SCOPED_TRACE("a payload naming another block");
    // The drag under way is for A, as startDrag announced, so a payload that names B does not
    // belong to it even though B exists in this editor.
    const std::unique_ptr<QMimeData> forged(GutterRules::dragData("B"));
    EXPECT_EQ(page.drops().updateBlockDrop(*forged, &page.view(), below, false), Qt::IgnoreAction);
  }
  {
    SCOPED_TRACE("the block went meanwhile");
    // The update is accepted while A is still shown; only then is the editor rendered without it.
    // performBlockDrop therefore has to look at the blocks again and not rely on the earlier
    // answer.
    EXPECT_EQ(page.drops().updateBlockDrop(*data, &page.view(), below, false), Qt::MoveAction);
    std::vector<Block> without = page.live.stored();
    without.erase(without.begin());
    page.live.coordinator().render(without, true);
    EXPECT_FALSE(page.drops().performBlockDrop(*data, &page.view(), false));
  }
  page.drops().dragEnded();
  EXPECT_EQ(page.live.steps(), 0u);
  // A is still listed because render() changed what the editor shows, not what the library stores.
  EXPECT_EQ(blockDropIDs(page.live.stored()), (std::vector<QString>{"A", "B", "C"}));
}

TEST(BlockDrops, OnlyLocalFilesOutsideATasksWordingAreAFileDrag) {
  DropPage page;
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/picture.png")});
  EXPECT_TRUE(page.drops().isWritingFileDrag(files));
  QMimeData web;
  web.setUrls({QUrl("https://example.com/")});
  EXPECT_FALSE(page.drops().isWritingFileDrag(web));
  // The same file payload was accepted a few lines up, so the refusal comes from this flag alone.
  page.live.coordinator().taskEditing = true;
  EXPECT_FALSE(page.drops().isWritingFileDrag(files));
}

} // namespace
} // namespace velmora::testing

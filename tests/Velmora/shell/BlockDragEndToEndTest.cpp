// Dragging a block by its handle in the real program, with the X pointer:
// the block moves below the last one; with Ctrl held at the drop it is
// copied there. The program says where the handle shows and where a drop
// would land (its controls' log, asked for here).
#include "EndToEndFixture.h"

#include "core/model/ContentReplacement.h"

#include <QThread>

namespace velmora {
namespace {

using testing::EndToEnd;

class BlockDragEndToEnd : public EndToEnd {
protected:
  // A library whose focused thought holds three paragraphs.
  void writeThreeParagraphs() {
    writeFocusedThought({Block::make("A", BlockKind::paragraph, "Alpha first"),
                         Block::make("B", BlockKind::paragraph, "Bravo second"),
                         Block::make("C", BlockKind::paragraph, "Charlie third")});
  }

  // Presses the handle of A and drags it down until a drop would land
  // after the last block; then releases, with Ctrl held when `copying`.
  void dragFirstBlockToTheEnd(bool copying) {
    launch(QStringLiteral("velmora.controls.info=true;velmora.editor.drops.info=true"));
    ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
    // The pointer away from the window: the gutter serves the caret's block.
    ASSERT_TRUE(movePointer({1395, 995}));
    const std::optional<QPoint> handle = gutterHandleOf(QStringLiteral("A"));
    ASSERT_TRUE(handle) << describe();
    ASSERT_TRUE(movePointer(*handle));
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    bool atTheEnd = false;
    for (int step = 1; step <= 60 && !atTheEnd; ++step) {
      ASSERT_TRUE(movePointer(*handle + QPoint(step * 3, step * 6)));
      atTheEnd = waitForSaying(QStringLiteral("drop target 3"), 150);
    }
    // A starved program may still be catching up with the moves.
    if (!atTheEnd) atTheEnd = waitForSaying(QStringLiteral("drop target 3"));
    ASSERT_TRUE(atTheEnd) << describe();
    if (copying) {
      ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
    }
    // One more move lets the drag hear of the modifier (the program takes
    // the X events in the order they were sent).
    ASSERT_TRUE(movePointer(*handle + QPoint(200, 400)));
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    if (copying) {
      ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    }
    ASSERT_TRUE(waitForSaying(copying ? QStringLiteral("blocks copied to 3") : QStringLiteral("blocks moved to 3")))
        << describe();
    quit();
  }
};

std::vector<QString> blockDragTexts(const std::vector<Block>& blocks) {
  std::vector<QString> texts;
  for (const Block& block : blocks) texts.push_back(block.text);
  return texts;
}

TEST_F(BlockDragEndToEnd, DraggingAHandleMovesTheBlock) {
  writeThreeParagraphs();
  dragFirstBlockToTheEnd(false);
  std::vector<Block> blocks;
  readFocusedBlocks(blocks);
  EXPECT_EQ(blockDragTexts(blocks), (std::vector<QString>{"Bravo second", "Charlie third", "Alpha first"}));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2].id, "A");
}

TEST_F(BlockDragEndToEnd, WithCtrlAtTheDropTheBlockIsCopied) {
  writeThreeParagraphs();
  dragFirstBlockToTheEnd(true);
  std::vector<Block> blocks;
  readFocusedBlocks(blocks);
  EXPECT_EQ(blockDragTexts(blocks),
            (std::vector<QString>{"Alpha first", "Bravo second", "Charlie third", "Alpha first"}));
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].id, "A");
  EXPECT_NE(blocks[3].id, "A");
}

} // namespace
} // namespace velmora

// Dragging selected words in the real program, with the X pointer: a word
// double-clicked in one paragraph and dropped at the end of the next one
// leaves its place and arrives there, as one step undone at once; with Ctrl
// held at the drop it stays and arrives there too.
#include "EndToEndFixture.h"

#include <QThread>

namespace velmora {
namespace {

using testing::EndToEnd;

class TextDragEndToEnd : public EndToEnd {
protected:
  enum class Finish { move, copy, moveThenUndo };

  // Double-clicks the first word of A ("alpha") and drags it past the end
  // of B's line, then finishes as asked and quits.
  void dragFirstWord(Finish finish) {
    writeFocusedThought(
        {Block::make("A", BlockKind::paragraph, "alpha beta"), Block::make("B", BlockKind::paragraph, "second line")});
    launch(QStringLiteral("velmora.controls.info=true;velmora.editor.drops.info=true"));
    ASSERT_TRUE(waitForSaying(QStringLiteral("editor took the keyboard"))) << describe();
    // The pointer away from the window: the gutter serves the caret's block.
    ASSERT_TRUE(movePointer({1395, 995}));
    const std::optional<QPoint> handleA = gutterHandleOf(QStringLiteral("A"));
    ASSERT_TRUE(handleA) << describe();
    // The writing starts 12 points right of the handle's centre.
    const QPoint word = *handleA + QPoint(12 + 14, 0);
    // B's line: the pointer walks down until the gutter serves B.
    std::optional<QPoint> handleB;
    for (int step = 1; step <= 40 && !handleB; ++step) {
      ASSERT_TRUE(movePointer(word + QPoint(0, step * 3)));
      handleB = gutterHandleOf(QStringLiteral("B"), 150);
    }
    if (!handleB) handleB = gutterHandleOf(QStringLiteral("B"));
    ASSERT_TRUE(handleB) << describe();
    const QPoint target(word.x() + 320, handleB->y());

    ASSERT_TRUE(movePointer(word));
    const qsizetype bars = said().count(QStringLiteral("format bar shown at"));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
    // The word selected (the bar shows over it); then the press comes after
    // Qt's double-click time (400 ms), as a person's would, so it isn't a
    // third click: a pause in the gesture, which X stamps on the events.
    ASSERT_TRUE(waitForSaying(QStringLiteral("format bar shown at"), velmora::testing::kPatience, bars + 1))
        << describe();
    QThread::msleep(400);
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    // The drag's moves a person's hand apart: X stamps each with its time.
    for (int step = 1; step <= 20; ++step) {
      ASSERT_TRUE(movePointer(word + (target - word) * step / 20));
      QThread::msleep(30);
    }
    if (finish == Finish::copy) {
      ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
      // One more move lets the drag hear of the modifier (the program takes
      // the X events in the order they were sent).
      ASSERT_TRUE(movePointer(target + QPoint(4, 0)));
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    if (finish == Finish::copy) {
      ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    }
    ASSERT_TRUE(
        waitForSaying(finish == Finish::copy ? QStringLiteral("text copied to") : QStringLiteral("text moved to")))
        << describe();
    // Keys come after the drop: the program takes them in order, and Ctrl+Q
    // saves what they did.
    if (finish == Finish::moveThenUndo) {
      ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
    }
    quit();
  }

  std::vector<QString> storedTexts() {
    std::vector<Block> blocks;
    readFocusedBlocks(blocks);
    std::vector<QString> texts;
    for (const Block& block : blocks) texts.push_back(block.text);
    return texts;
  }
};

TEST_F(TextDragEndToEnd, ADraggedWordLeavesItsPlaceAndArrivesWhereItIsDropped) {
  dragFirstWord(Finish::move);
  EXPECT_EQ(storedTexts(), (std::vector<QString>{" beta", "second linealpha"})) << describe();
}

TEST_F(TextDragEndToEnd, OneUndoPutsTheDraggedWordBack) {
  dragFirstWord(Finish::moveThenUndo);
  EXPECT_EQ(storedTexts(), (std::vector<QString>{"alpha beta", "second line"})) << describe();
}

TEST_F(TextDragEndToEnd, WithCtrlAtTheDropTheWordIsCopied) {
  dragFirstWord(Finish::copy);
  EXPECT_EQ(storedTexts(), (std::vector<QString>{"alpha beta", "second linealpha"})) << describe();
}

} // namespace
} // namespace velmora

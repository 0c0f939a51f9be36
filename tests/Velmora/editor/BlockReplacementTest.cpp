// Input over whole selected blocks: the blocks give way to one paragraph
// that takes the input, as one undo step with the caller's label; a paste
// that adds nothing is taken back without a trace.
#include "BlockActionTestSupport.h"

#include "Velmora/editor/BlockReplacement.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Selecting A and C takes in B as well, because B is nested one level deeper and follows A. The
// replacement therefore covers three blocks although only two ids were given.
TEST(BlockReplacement, APasteOverThreeSelectedBlocksIsOneStepThatUndoBringsBack) {
  LiveEditor live({paragraph("P", "before"), nested("A", "first", 1), nested("B", "second", 2), nested("C", "third", 1),
                   paragraph("Z", "after")});
  live.open();
  live.coordinator().selectWritingBlocks({"A", "C"});
  ASSERT_EQ(structural(live), (std::vector<QString>{"A", "B", "C"}));
  QApplication::clipboard()->setText(QStringLiteral("pasted"));

  // The two flags are set per caller. With true, false an input that adds nothing is taken back,
  // whereas Return passes false, true and keeps its empty paragraph.
  const bool handled =
      replacingWritingBlocks(live.coordinator(), kPasteLabel, true, false, [&] { live.view()->paste(); });
  EXPECT_TRUE(handled);
  const std::vector<Block>& shown = live.coordinator().lastBlocks();
  // Five blocks minus the three selected plus one paragraph leaves P, A and Z. The assertion also
  // guards the indexing of shown[1] below.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].id, "A") << "the first selected block's id stays";
  EXPECT_EQ(shown[1].kind, BlockKind::paragraph);
  EXPECT_EQ(shown[1].indent, 1);
  EXPECT_EQ(shown[1].text, "pasted");
  EXPECT_FALSE(live.view()->structuralSelectionIDs());
  // What the editor shows must already be in the store, not merely on screen.
  EXPECT_EQ(live.stored(), shown);
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, "Paste");
  ASSERT_TRUE(live.newestStep().writingSelectionBefore);
  EXPECT_EQ(live.newestStep().writingSelectionBefore->blocks, (std::vector<QString>{"A", "B", "C"}));
  ASSERT_TRUE(live.newestStep().writingSelectionAfter);
  EXPECT_EQ(live.newestStep().writingSelectionAfter->first, "A");
  // The caret ends behind the pasted text: "pasted" has six characters, so the offset within A is
  // 6.
  EXPECT_EQ(live.newestStep().writingSelectionAfter->start, 6);

  // Undo works on the store, so the editor must settle before its blocks and selection are read
  // again.
  live.store->transactions().undo();
  live.settle();
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"P", "A", "B", "C", "Z"}));
  EXPECT_EQ(live.coordinator().lastBlocks()[2].text, "second");
  EXPECT_EQ(structural(live), (std::vector<QString>{"A", "B", "C"}));
}

// A block whose task data the library would settle differently than the
// editor holds it (a reminder link to a chip that is not there): the list
// shown after the replacement is not the list built before settling.
Block todoWithADanglingReminderLink() {
  // The text is plain "task" and carries no marks, so no chip with the linked id can be found in
  // it.
  Block todo = Block::make("T", BlockKind::todo, QStringLiteral("task"));
  todo.task = TaskPlanning::make(false, Timestamp{1000});
  todo.task->reminderFollowsPlan = true;
  todo.task->followingInlineReminderID = QStringLiteral("NO-SUCH-CHIP");
  return todo;
}

TEST(BlockReplacement, APasteOfNothingIsTakenBackWithoutAStep) {
  for (const bool settles : {false, true}) {
    SCOPED_TRACE(settles ? "the library settles a block anew" : "plain blocks");
    std::vector<Block> blocks{paragraph("A", "first"), paragraph("B", "second"), paragraph("C", "third")};
    if (settles) blocks.insert(blocks.begin(), todoWithADanglingReminderLink());
    LiveEditor live(blocks);
    live.open();
    const std::vector<Block> before = live.coordinator().lastBlocks();
    live.coordinator().selectWritingBlocks({"A", "B", "C"});
    const TextRange selected = live.coordinator().selectedRange();
    QApplication::clipboard()->clear();

    // The call still reports true: the paste was dealt with, even though nothing was inserted.
    EXPECT_TRUE(replacingWritingBlocks(live.coordinator(), kPasteLabel, true, false, [&] { live.view()->paste(); }));
    EXPECT_EQ(live.coordinator().lastBlocks(), before);
    EXPECT_EQ(live.stored(), before);
    EXPECT_EQ(live.steps(), 0u);
    EXPECT_EQ(structural(live), (std::vector<QString>{"A", "B", "C"}));
    EXPECT_EQ(live.coordinator().selectedRange(), selected);
    // A flag left up would hold back the undo steps of later edits, as the enclosing batch in the
    // last test shows.
    EXPECT_FALSE(live.coordinator().batching);
  }
}

TEST(BlockReplacement, ReturnLeavesOneEmptyParagraphAndTypingMergesIntoIt) {
  LiveEditor live({paragraph("A", "first"), paragraph("B", "second"), paragraph("C", "third")});
  live.open();
  live.coordinator().selectWritingBlocks({"A", "B"});
  // The input callback does nothing, so the emptied paragraph is itself the result, and it is
  // recorded as a step instead of being taken back.
  EXPECT_TRUE(replacingWritingBlocks(live.coordinator(), kReplaceBlocksLabel, false, true, [] {}));
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"A", "C"}));
  EXPECT_EQ(live.coordinator().lastBlocks()[0].text, "");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{0, 0}));
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, kReplaceBlocksLabel);

  // The typing that follows in the same stretch merges into the step.
  keyClicks(live.view(), "x");
  // The typed character reaches the store only once the editor has settled, and only then can the
  // step count show a merge.
  live.settle();
  EXPECT_EQ(live.stored()[0].text, "x");
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, kReplaceBlocksLabel);
}

TEST(BlockReplacement, WithoutSelectedBlocksTheCallerGoesOn) {
  LiveEditor live({paragraph("A", "first"), paragraph("B", "second")});
  live.open();
  // Three characters inside A are a text selection, not selected blocks, so the call returns false
  // without running the callback and the caller handles the input itself.
  live.coordinator().setSelectedRange({0, 3});
  bool ran = false;
  EXPECT_FALSE(replacingWritingBlocks(live.coordinator(), kPasteLabel, true, false, [&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(live.steps(), 0u);

  // An enclosing batch keeps the persisting to itself.
  live.coordinator().selectWritingBlocks({"A"});
  // With the flag already up, the edit changes the shown blocks but records no step, and the flag
  // is left for its owner to lower.
  live.coordinator().batching = true;
  EXPECT_TRUE(replacingWritingBlocks(live.coordinator(), kPasteLabel, false, false,
                                     [&] { live.view()->insertPlainText("new"); }));
  EXPECT_TRUE(live.coordinator().batching);
  EXPECT_EQ(live.steps(), 0u);
  EXPECT_EQ(live.coordinator().lastBlocks()[0].text, "new");
  live.coordinator().batching = false;
}

} // namespace
} // namespace velmora::testing

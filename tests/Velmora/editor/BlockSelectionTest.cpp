// Block ranges, the caret's block, whole blocks selected as blocks, and the
// writing selection captured and put back, in a live editor.
#include "LiveEditorTestSupport.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(BlockSelection, AnEmptyLastParagraphStandsAtTheEnd) {
  LiveEditor live({paragraph("A", "abc"), paragraph("B", "")});
  live.open();
  live.caretAt(4);
  EXPECT_EQ(live.coordinator().currentID(), "B");
  EXPECT_EQ(live.coordinator().range("B"), (TextRange{4, 0}));
  EXPECT_EQ(live.coordinator().range("A"), (TextRange{0, 4}));
  const auto caret = live.coordinator().captureWritingSelection();
  ASSERT_TRUE(caret);
  EXPECT_EQ(caret->first, "B");
  EXPECT_EQ(caret->start, 0);
  EXPECT_EQ(caret->last, "B");

  // A selection ending right after the paragraph break belongs to A.
  live.coordinator().setSelectedRange({1, 3});
  const auto range = live.coordinator().captureWritingSelection();
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, "A");
  EXPECT_EQ(range->last, "A");
  EXPECT_EQ(range->end, 4);
}

TEST(BlockSelection, AFoldedToggleIsSelectedWithWhatItHides) {
  LiveEditor live({paragraph("A", "one"), Block::make("T", BlockKind::toggle, "toggle"),
                   Block::make("C", BlockKind::paragraph, "hidden", {}, false, 1), paragraph("D", "after")});
  LibraryPresentation::FoldedBlocks folded;
  folded.set(live.thought.id(), std::set<QString>{"T"});
  live.store->viewports().presentation().foldedBlocks = folded;
  live.open();
  EXPECT_EQ(live.shownText(), "one\ntoggle\nafter");
  ASSERT_EQ(live.coordinator().lastBlocks().size(), 4u);

  live.coordinator().selectWritingBlocks({"T"});
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{4, 6}));
  ASSERT_TRUE(live.view()->structuralSelectionIDs());
  EXPECT_EQ(*live.view()->structuralSelectionIDs(), (std::vector<QString>{"T", "C"}));
  EXPECT_EQ(live.coordinator().selectedBlockIDs(), (std::vector<QString>{"T", "C"}));
  EXPECT_EQ(live.coordinator().actionBlockIDs("C"), (std::vector<QString>{"T", "C"}));
  EXPECT_EQ(live.coordinator().actionBlockIDs("A"), (std::vector<QString>{"A"}));

  // It survives a render that keeps those blocks, and another text
  // selection ends it.
  commitBlockText(*live.store, "A", "one!");
  live.settle();
  EXPECT_TRUE(live.view()->structuralSelectionIDs());
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{5, 6}));
  live.caretAt(0);
  EXPECT_FALSE(live.view()->structuralSelectionIDs());

  // Ids that show nowhere select nothing.
  live.coordinator().selectWritingBlocks({"nothing"});
  EXPECT_FALSE(live.view()->structuralSelectionIDs());
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{0, 0}));
}

TEST(BlockSelection, ARestoredSelectionIsClampedToItsBlocks) {
  LiveEditor live({paragraph("A", "abc"), paragraph("B", "defg")});
  live.open();
  live.caretAt(1);
  live.coordinator().restoreWritingSelection({live.thought, "A", 99, "A", -5, std::nullopt});
  // Past the block's end: its last position (its paragraph break included).
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{4, 0}));

  live.coordinator().restoreWritingSelection({live.thought, "A", 1, "B", 2, std::nullopt});
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{1, 5}));

  // Another writing's selection changes nothing.
  live.coordinator().restoreWritingSelection({ContentRef::thought("other"), "A", 0, "A", 0, std::nullopt});
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{1, 5}));
}

// The empty last line's attributes were set again on every selection change,
// and setting them announced a change of the document even when nothing
// changed: leaving a selection for that line recursed until the stack ran out.
TEST(BlockSelection, LeavingASelectionForAnEmptyLastLineSettles) {
  LiveEditor live({paragraph("A", "on x"), paragraph("B", "")});
  live.open();
  live.coordinator().setSelectedRange({0, 2});
  live.caretAt(5);
  EXPECT_EQ(live.coordinator().currentID(), "B");

  live.coordinator().selectWritingBlocks({"A"});
  keyClick(live.view(), Qt::Key_Down);
  keyClick(live.view(), Qt::Key_End);
  EXPECT_FALSE(live.view()->structuralSelectionIDs());
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{5, 0}));
}

TEST(BlockSelection, TheCaretInAnEmptyLastParagraphEndsABlockSelection) {
  // Setting the last line's typing attributes once more changed nothing,
  // but the edit it opened told the view its cursor moved, which set them
  // again: without end.
  LiveEditor live({paragraph("A", "Words"), paragraph("E", "")});
  live.open();
  live.coordinator().selectWritingBlocks({"A"});
  ASSERT_TRUE(live.view()->structuralSelectionIDs());
  live.caretAt(6);
  EXPECT_FALSE(live.view()->structuralSelectionIDs());
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{6, 0}));
  EXPECT_EQ(live.coordinator().currentID(), "E");
}

} // namespace
} // namespace velmora::testing

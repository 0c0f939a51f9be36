// Folding toggles in a live editor: what the text shows, where the caret
// goes, what the store saves under the writing's key, and that edits made
// while a toggle is folded keep what it hides.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/find/Folding.h"
#include "Velmora/store/FoldedBlocks.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

Block foldBlock(const QString& id, BlockKind kind, const QString& text, std::int64_t indent = 0) {
  return Block::make(id, kind, text, {}, false, indent);
}

std::vector<Block> foldThought() {
  return {foldBlock("A", BlockKind::paragraph, "Intro"),      foldBlock("T", BlockKind::toggle, "Outer"),
          foldBlock("c1", BlockKind::paragraph, "first", 1),  foldBlock("U", BlockKind::toggle, "Inner", 1),
          foldBlock("c2", BlockKind::paragraph, "second", 2), foldBlock("E", BlockKind::toggle, "Empty"),
          foldBlock("Z", BlockKind::paragraph, "Outro")};
}

const std::set<QString>* savedFoldsOf(LiveEditor& live) {
  const auto& saved = live.store->viewports().presentation().foldedBlocks;
  return saved ? saved->find("t:" + live.thought.rawID) : nullptr;
}

TEST(Folding, AFoldedToggleHidesItsSectionAndTheCaretLeavesIt) {
  LiveEditor live(foldThought());
  live.open();
  live.caretAt(live.coordinator().range("c2")->location + 3);
  Folding::setSectionCollapsed(live.coordinator(), "T", true);
  EXPECT_EQ(live.shownText(), "Intro\nOuter\nEmpty\nOutro");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{6, 0}));
  ASSERT_NE(savedFoldsOf(live), nullptr);
  EXPECT_EQ(*savedFoldsOf(live), std::set<QString>{"T"});
  // Folding nothing but a caret elsewhere leaves it there; a toggle with
  // no nested blocks is still recorded as folded.
  live.caretAt(2);
  Folding::setSectionCollapsed(live.coordinator(), "E", true);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{2, 0}));
  EXPECT_EQ(*savedFoldsOf(live), (std::set<QString>{"E", "T"}));
  // Only toggles fold.
  Folding::setSectionCollapsed(live.coordinator(), "A", true);
  EXPECT_EQ(*savedFoldsOf(live), (std::set<QString>{"E", "T"}));

  // Unfolding the last one removes the writing's entry, and the record.
  Folding::toggleSection(live.coordinator(), "T");
  Folding::toggleSection(live.coordinator(), "E");
  EXPECT_EQ(live.shownText(), "Intro\nOuter\nfirst\nInner\nsecond\nEmpty\nOutro");
  EXPECT_FALSE(live.store->viewports().presentation().foldedBlocks.has_value());
  // No undo step for any of it.
  EXPECT_EQ(live.steps(), 0u);
}

TEST(Folding, RevealingABlockOpensEveryFoldAroundIt) {
  LiveEditor live(foldThought());
  live.open();
  Folding::setSectionCollapsed(live.coordinator(), "U", true);
  Folding::setSectionCollapsed(live.coordinator(), "T", true);
  Folding::setSectionCollapsed(live.coordinator(), "E", true);
  EXPECT_FALSE(Folding::revealFoldedAncestors(live.coordinator(), "Z"));
  EXPECT_TRUE(Folding::revealFoldedAncestors(live.coordinator(), "c2"));
  EXPECT_EQ(live.coordinator().collapsedBlocks(), QSet<QString>{"E"});
  EXPECT_TRUE(live.shownText().contains("second"));
  EXPECT_EQ(*savedFoldsOf(live), std::set<QString>{"E"});
}

TEST(Folding, FoldsComeBackWithTheWritingAndEditsKeepWhatTheyHide) {
  LiveEditor live(foldThought());
  live.open();
  Folding::setSectionCollapsed(live.coordinator(), "T", true);
  live.editor.reset();
  live.open();
  EXPECT_EQ(live.shownText(), "Intro\nOuter\nEmpty\nOutro");

  // Return at the end of the folded toggle opens it: its first child
  // comes before the children it hid, all of them shown.
  live.caretAt(live.coordinator().range("T")->location + 5);
  keyClick(live.view(), Qt::Key_Return, "\r");
  live.settle();
  EXPECT_EQ(live.shownText(), "Intro\nOuter\n\nfirst\nInner\nsecond\nEmpty\nOutro");
  EXPECT_EQ(live.stored().size(), 8u);

  // Typing in a paragraph while a toggle is folded keeps its children.
  Folding::setSectionCollapsed(live.coordinator(), "T", true);
  live.caretAt(5);
  keyClicks(live.view(), "!");
  live.settle();
  std::vector<QString> ids;
  for (const Block& block : live.stored()) ids.push_back(block.id);
  EXPECT_EQ(ids.size(), 8u);
  EXPECT_EQ(live.stored().front().text, "Intro!");
}

TEST(Folding, AReadOnlyLibraryFoldsInTheEditorButSavesNothing) {
  LiveEditor live(foldThought());
  live.open();
  live.store->saving().hold();
  live.settle();
  Folding::setSectionCollapsed(live.coordinator(), "T", true);
  EXPECT_EQ(live.shownText(), "Intro\nOuter\nEmpty\nOutro");
  EXPECT_EQ(savedFoldsOf(live), nullptr);
}

} // namespace
} // namespace velmora::testing

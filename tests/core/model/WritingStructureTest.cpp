/*
 * Exercises functions that treat a flat list of blocks as a tree: a block's descendants are the
 * blocks that follow it with a greater indent, up to the next block at its own depth or shallower.
 * Outlines go in as short words that structureOutline turns into blocks, and results come back
 * through structureShape as the same kind of words, so a mismatch prints two readable lines. The
 * tests cover ranges and selections, list numbers, hiding under collapsed toggles, putting hidden
 * blocks back after an edit, and moving blocks in or out.
 */
#include "core/model/WritingStructure.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::WritingStructure;

namespace {

// An outline written as "id:indent" words, e.g. "a:0 b:1"; a kind letter
// after the indent: n numbered, t toggle, h heading, p paragraph (default).
std::vector<Block> structureOutline(const QString& words) {
  std::vector<Block> blocks;
  for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
    // Each word needs a colon with something after it, because parts[1] and its last character are
    // read without a check.
    const QStringList parts = word.split(u':');
    const QString depth = parts[1];
    BlockKind kind = BlockKind::paragraph;
    if (depth.endsWith(u'n')) kind = BlockKind::numbered;
    if (depth.endsWith(u't')) kind = BlockKind::toggle;
    if (depth.endsWith(u'h')) kind = BlockKind::heading1;
    // The kind letter is cut off only when the last character is not a digit: "0n" gives indent 0,
    // while "31" is kept whole.
    const QString digits = depth.back().isDigit() ? depth : depth.chopped(1);
    blocks.push_back(Block::make(parts[0], kind, QString(), {}, false, digits.toInt()));
  }
  return blocks;
}

// The ids and indents, "a:0 b:1", for comparing outlines.
QString structureShape(const std::vector<Block>& blocks) {
  QStringList words;
  // The kind is left out, so two outlines that differ only in kind have the same shape.
  for (const Block& block : blocks) words.push_back(block.id + u':' + QString::number(block.indent));
  return words.join(u' ');
}

QSet<QString> wordIDs(const QString& words) {
  // Skipping empty parts makes "" an empty set rather than a set holding one empty id.
  const QStringList list = words.split(u' ', Qt::SkipEmptyParts);
  return QSet<QString>(list.begin(), list.end());
}

TEST(WritingStructure, SubtreesDescendantsAndSelections) {
  const auto blocks = structureOutline("a:0 b:1 c:1 d:0");
  // Ranges are half open: a at 0 with its children b and c gives {0, 3}, and index 3 is already d.
  EXPECT_EQ(subtree(0, blocks), (BlockRange{0, 3}));
  EXPECT_EQ(subtree(3, blocks), (BlockRange{3, 4}));
  EXPECT_EQ(descendants("a", blocks), (BlockRange{1, 3}));
  // A block without children gives an empty range just past itself, {4, 4}, while an unknown id
  // gives no range at all.
  EXPECT_EQ(descendants("d", blocks), (BlockRange{4, 4}));
  EXPECT_EQ(descendants("x", blocks), std::nullopt);

  // c lies inside a's subtree, so naming both gives one range and no overlap.
  EXPECT_EQ(selectedSubtrees(wordIDs("c a"), blocks), (std::vector<BlockRange>{{0, 3}}));
  EXPECT_EQ(selectedSubtrees(wordIDs("b d"), blocks), (std::vector<BlockRange>{{1, 2}, {3, 4}}));
  EXPECT_TRUE(selectedSubtrees({}, blocks).empty());
  // The result follows the outline and not the request: the repeated a counts once, the unknown x
  // is dropped, and c comes along as a's child.
  EXPECT_EQ(expandedSelection({"b", "a", "x", "a"}, blocks), (std::vector<QString>{"a", "b", "c"}));
}

TEST(WritingStructure, NumberedListOrdinals) {
  struct Case {
    QString outline;
    QHash<QString, int> ordinals;
  };
  // Each depth counts for itself. A paragraph at the same depth ends the list, so c starts again
  // at 1, but a deeper paragraph does not, so c gets 2. In the last case the nested d is 1 again
  // because c came between it and b.
  const Case cases[] = {
      {"a:0n b:0n c:0n", {{"a", 1}, {"b", 2}, {"c", 3}}},
      {"a:0n b:1n c:1n d:0n", {{"a", 1}, {"b", 1}, {"c", 2}, {"d", 2}}},
      {"a:0n p:0 c:0n", {{"a", 1}, {"c", 1}}},
      {"a:0n p:1 c:0n", {{"a", 1}, {"c", 2}}},
      {"a:0n b:1n c:0n d:1n", {{"a", 1}, {"b", 1}, {"c", 2}, {"d", 1}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(orderedListOrdinals(structureOutline(c.outline)), c.ordinals) << c.outline.toStdString();
}

TEST(WritingStructure, OnlyCollapsedTogglesHideTheirDescendants) {
  const auto blocks = structureOutline("t:0t a:1 u:1t b:2 c:0 h:0h d:1");
  // With t collapsed, a, u and b all go, although u is collapsed too. h is in the set but is a
  // heading, so d stays in sight.
  EXPECT_EQ(structureShape(visible(blocks, wordIDs("t u h"))), "t:0 c:0 h:0 d:1");
  EXPECT_EQ(structureShape(visible(blocks, wordIDs("u"))), "t:0 a:1 u:1 c:0 h:0 d:1");
  EXPECT_EQ(structureShape(visible(blocks, {})), structureShape(blocks));
}

TEST(WritingStructure, RetainingFoldedContentPutsBackOnlyWhatFoldingHid) {
  // The outline before the edit. Its kinds and the collapsed set decide what was hidden, since the
  // edited outlines below carry no kind letters and their t is a plain paragraph.
  const auto before = structureOutline("t:0t a:1 u:1t b:2 c:0 h:0h d:1 e:1");
  struct Case {
    const char* name;
    QString collapsed;
    QString edited;
    QString expected;
  };
  // In the nested case b is hidden by both t and u and must still come back once. In the case
  // after it b has moved to depth 0, so it keeps its new place and only a and u are put back.
  const Case cases[] = {
      {"hidden children return after their toggle", "t", "t:0 c:0 h:0 d:1 e:1", "t:0 a:1 u:1 b:2 c:0 h:0 d:1 e:1"},
      {"a nested collapsed toggle returns once", "t u", "x:0 t:0 c:0", "x:0 t:0 a:1 u:1 b:2 c:0"},
      {"a block already present is not doubled", "t", "t:0 b:0 c:0", "t:0 a:1 u:1 b:0 c:0"},
      // A heading hides nothing, so a child deleted under it stays deleted.
      {"a deleted child of a folded heading stays deleted", "h", "t:0 a:1 u:1 b:2 c:0 h:0 e:1",
       "t:0 a:1 u:1 b:2 c:0 h:0 e:1"},
      {"no fold set", "", "c:0", "c:0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(structureShape(retainingFoldedContent(structureOutline(c.edited), before, wordIDs(c.collapsed))),
              c.expected)
        << c.name;

  // The toggle became text while folded: what it hid was still out of sight.
  std::vector<Block> edited = structureOutline("t:0 c:0");
  edited[0].kind = BlockKind::paragraph;
  EXPECT_EQ(structureShape(retainingFoldedContent(edited, before, wordIDs("t"))), "t:0 a:1 u:1 b:2 c:0");
}

TEST(WritingStructure, Reindenting) {
  struct Case {
    const char* name;
    QString outline;
    QString selected;
    // 1 moves in and -1 moves out; the cases with 2 and 0 expect the outline unchanged.
    int step;
    QString expected;
  };
  // An expected outline equal to the input means the move was refused. The limit holds for the
  // whole subtree: c at 32 would become 33, so b stays as well. When b moves out from between a
  // and c, c has to come before it, or c at depth 1 would turn into b's child.
  const Case cases[] = {
      {"first block", "a:0 b:0", "a", 1, "a:0 b:0"},
      {"previous block shallower", "a:0 b:1", "b", 1, "a:0 b:1"},
      {"becomes the previous sibling's last child", "a:0 x:1 b:0 c:1", "b", 1, "a:0 x:1 b:1 c:2"},
      {"deepest at 31 may reach 32", "a:0 b:0 c:31", "b", 1, "a:0 b:1 c:32"},
      {"a block at 32 blocks the subtree", "a:0 b:0 c:32", "b", 1, "a:0 b:0 c:32"},
      {"selected siblings go together", "a:0 b:0 c:0", "b c", 1, "a:0 b:1 c:1"},
      {"middle child moves after later children", "p:0 a:1 b:1 x:2 c:1", "b", -1, "p:0 a:1 c:1 b:0 x:1"},
      {"parent two levels up: lowered in place", "p:1 a:3 q:0", "a", -1, "p:1 a:2 q:0"},
      {"outdented children keep their order", "p:0 a:1 b:1 c:1", "a b", -1, "p:0 c:1 a:0 b:0"},
      {"top level stays", "a:0 b:0", "b", -1, "a:0 b:0"},
      {"step 2", "a:0 b:0", "b", 2, "a:0 b:0"},
      {"step 0", "p:0 a:1", "a", 0, "p:0 a:1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(structureShape(reindenting(structureOutline(c.outline), wordIDs(c.selected), c.step)), c.expected)
        << c.name;
}

} // namespace

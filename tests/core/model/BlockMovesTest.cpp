/*
 * Checks moving blocks with their nested subtrees, first within one list and then between the
 * thoughts of a library. Nesting is held by order and indent alone: a block's subtree is the run
 * of deeper blocks after it. The list tests write outlines as short strings and compare the result
 * in the same form. The library tests share a fixture that is built anew for each test, and check
 * that block lists, indents, index entries and connections change together, or that a refused move
 * changes nothing.
 */
#include "core/model/BlockMoves.h"

#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// "id:indent" words, as in the outline tests.
std::vector<Block> movesOutline(const QString& words) {
  std::vector<Block> blocks;
  for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
    // A word without a colon would leave parts[1] out of range, so the helper relies on
    // well-formed input.
    const QStringList parts = word.split(u':');
    blocks.push_back(Block::make(parts[0], BlockKind::paragraph, QString(), {}, false, parts[1].toInt()));
  }
  return blocks;
}

// Turns blocks back into the notation movesOutline reads, so one string comparison covers both
// order and depth.
QString movesShape(const std::vector<Block>& blocks) {
  QStringList words;
  for (const Block& block : blocks) words.push_back(block.id + u':' + QString::number(block.indent));
  return words.join(u' ');
}

// The target is a position in the list as it stands before the move, from 0 to its size. Moving a
// to 4 means before e, although a and b have left by then. Targets outside that range or inside a
// moved subtree change nothing.
TEST(BlockMoves, MovingSelectedSubtreesWithinAList) {
  struct Case {
    const char* name;
    std::vector<QString> ids;
    qsizetype to;
    std::optional<std::int64_t> indent;
    QString expected;
  };
  const QString start = "a:0 b:1 c:0 d:1 e:2 f:0";
  // Selected subtrees keep their list order whatever the order of the ids, and shift by one common
  // amount. With a going from 0 to 3, b, d and e also gain 3, so d ends at 4 and not at the given
  // 3. With d going from 1 to -1, e drops from 2 to 0.
  const Case cases[] = {
      {"into its own subtree", {"c"}, 4, std::nullopt, start},
      {"onto its own start", {"c"}, 2, std::nullopt, start},
      {"before the list", {"a"}, -1, std::nullopt, start},
      {"beyond the list", {"a"}, 7, std::nullopt, start},
      {"nothing selected", {"x"}, 0, std::nullopt, start},
      {"two subtrees to the end", {"d", "a"}, 6, std::nullopt, "c:0 f:0 a:0 b:1 d:1 e:2"},
      {"two subtrees at a given indent", {"a", "d"}, 6, 3, "c:0 f:0 a:3 b:4 d:4 e:5"},
      {"just after its own subtree", {"a"}, 2, std::nullopt, "a:0 b:1 c:0 d:1 e:2 f:0"},
      {"takes the indent of the block at the target", {"a"}, 4, std::nullopt, "c:0 d:1 a:2 b:3 e:2 f:0"},
      {"a negative indent is applied", {"d"}, 0, -1, "d:-1 e:0 a:0 b:1 c:0 f:0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(movesShape(WritingStructure::moving(movesOutline(start), c.ids, c.to, c.indent)), c.expected) << c.name;
}

// The overload for a single id uses the same positions but refuses a negative indent, which the
// overload for several ids applies.
TEST(BlockMoves, MovingOneSubtreeWithinAList) {
  struct Case {
    const char* name;
    QString id;
    qsizetype to;
    std::optional<std::int64_t> indent;
    QString expected;
  };
  const QString start = "a:0 b:1 c:0 d:1 e:2 f:0";
  // Moving d to position 1 puts it before b and takes b's indent of 1, so d keeps its depth and e
  // stays one deeper.
  const Case cases[] = {
      {"just after itself", "c", 5, std::nullopt, start},
      {"inside itself", "c", 3, std::nullopt, start},
      {"unknown block", "x", 0, std::nullopt, start},
      {"beyond the list", "a", 7, std::nullopt, start},
      {"negative indent", "c", 0, -1, start},
      {"up, taking the target's indent", "d", 1, std::nullopt, "a:0 d:1 e:2 b:1 c:0 f:0"},
      {"down to the end", "a", 6, std::nullopt, "c:0 d:1 e:2 f:0 a:0 b:1"},
      {"down at a given indent", "a", 5, 2, "c:0 d:1 e:2 a:2 b:3 f:0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(movesShape(WritingStructure::moving(movesOutline(start), c.id, c.to, c.indent)), c.expected) << c.name;
}

// The result is the position at which the block would be put back to pass one sibling, or nullopt
// when there is none on that side or the id is unknown.
TEST(BlockMoves, SiblingMoveBoundary) {
  const auto blocks = movesOutline("p:0 a:1 x:2 b:1 q:0 c:1");
  struct Case {
    QString id;
    bool down;
    std::optional<qsizetype> expected;
  };
  // The positions are p 0, a 1, x 2, b 3, q 4, c 5. Moving a down must clear b and so gives 4;
  // moving p down must clear q and its child c and so gives 6, the size of the list.
  const Case cases[] = {
      {"a", true, 4},            // after b's subtree
      {"b", true, std::nullopt}, // last child of p
      {"a", false, std::nullopt},
      {"b", false, 1}, // passes over a's deeper child
      {"p", true, 6},
      {"q", false, 0},
      {"c", false, std::nullopt}, // first child of q
      {"z", true, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WritingStructure::siblingMoveBoundary(c.id, blocks, c.down), c.expected)
        << c.id.toStdString() << (c.down ? " down" : " up");
}

// Pads n with zeros to the twelve digits of the last group, so 1 ends in 000000000001 and a test
// can name a missing thought with an unused number.
QString numberedUuid(int n) {
  return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Source S: a:0 b:1 c:1 (trashed) d:2 e:0, where d links to thought X.
// Target T: t:0. X: x:0.
struct MoveFixture : ::testing::Test {
  const QString S = numberedUuid(1), T = numberedUuid(2), X = numberedUuid(3);
  Collection library;

  void SetUp() override {
    addThought(S, {"a:0", "b:1", "c:1", "d:2", "e:0"});
    addThought(T, {"t:0"});
    addThought(X, {"x:0"});
    // The record is copied, edited and set back, since changing the copy does not touch the
    // library.
    Block d = *library.blocks.find("d");
    // The text becomes one object replacement character, which gives the link mark of length 1 its
    // character to cover.
    d.text = QString(QChar(0xFFFC));
    TextMark chip;
    chip.length = 1;
    chip.linkMention = LinkMention{QStringLiteral("velmora://thought/") + X, std::nullopt};
    d.marks = {chip};
    library.blocks.set("d", d);
    library.trashBlocks.set("c", Timestamp{1});
    // The connection is stored by hand to match the link in d, because setting records directly
    // does not derive it.
    library.connections.set(
        Connection::idBetween(ContentRef::thought(S), ContentRef::thought(X)),
        Connection{ContentRef::thought(S), ContentRef::thought(X), false, std::vector<QString>{"d"}});
  }

  // Builds one thought from outline words, using each id as the block's text too. Ids must differ
  // between thoughts, because the blocks of the whole library share one map.
  void addThought(const QString& id, const QStringList& words) {
    Thought thought;
    thought.id = id;
    for (const QString& word : words) {
      const QStringList parts = word.split(u':');
      library.blocks.set(parts[0], Block::make(parts[0], BlockKind::paragraph, parts[0], {}, false, parts[1].toInt()));
      thought.blocks.push_back(parts[0]);
      // The position is the size minus one, so this has to follow the push_back.
      library.blockLocations->set(parts[0], BlockLocation{id, std::int64_t(thought.blocks.size()) - 1});
    }
    library.thoughts.set(id, thought);
  }

  // Here and in indent the found record is dereferenced unchecked, so the id must exist.
  std::vector<QString> list(const QString& id) const { return library.thoughts.find(id)->blocks; }
  std::int64_t indent(const QString& id) const { return library.blocks.find(id)->indent; }
  BlockLocation location(const QString& id) const { return velmora::testing::foundLocation(library, id); }
  void trash(const QString& thought) {
    Thought t = *library.thoughts.find(thought);
    t.trashed = Timestamp{2};
    library.thoughts.set(thought, t);
  }
};

// Ids are given out of order and arrive in list order. With trashed c passed over, d at 2 is
// nested in b at 1, so they land at 0 and 1, while c keeps its indent and its place in S.
TEST_F(MoveFixture, MoveBlocksAppendsWholeSubtreesAtIndentZero) {
  moveBlocks(library, {"d", "b", "c"}, S, T);
  EXPECT_EQ(list(S), (std::vector<QString>{"a", "c", "e"})); // the trashed block stays listed
  EXPECT_EQ(list(T), (std::vector<QString>{"t", "b", "d"}));
  EXPECT_EQ(indent("b"), 0);
  EXPECT_EQ(indent("d"), 1);
  EXPECT_EQ(indent("c"), 1);
  // The blocks left behind close the gap: c goes from position 2 to 1 and e from 4 to 2, and their
  // index entries follow.
  EXPECT_EQ(location("c"), (BlockLocation{S, 1}));
  EXPECT_EQ(location("e"), (BlockLocation{S, 2}));
  EXPECT_EQ(location("d"), (BlockLocation{T, 2}));
  // The link in d now belongs to T's writing.
  EXPECT_FALSE(library.connections.contains(Connection::idBetween(ContentRef::thought(S), ContentRef::thought(X))));
  const Connection* moved =
      library.connections.find(Connection::idBetween(ContentRef::thought(T), ContentRef::thought(X)));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->referenceBlocks, (std::vector<QString>{"d"}));
}

// Moving a takes b and d along, and e goes too, so the source has no readable block left although
// trashed c is still listed. A fresh paragraph is then added after c.
TEST_F(MoveFixture, EmptiedSourceGetsOneEmptyParagraph) {
  library.blockLocations.reset();
  moveBlocks(library, {"a", "e"}, S, T);
  const auto source = list(S);
  ASSERT_EQ(source.size(), 2u);
  EXPECT_EQ(source[0], "c");
  // The new block's id is not known beforehand, so it is read from the list and used to build the
  // expected block.
  const Block* fresh = library.blocks.find(source[1]);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh, Block::make(source[1], BlockKind::paragraph, QString()));
  // The new index holds the two thoughts' lists only.
  ASSERT_TRUE(library.blockLocations);
  // S lists c and the fresh block, and T lists t, a, b, d and e. X took no part in the move, so
  // its block x has no entry.
  EXPECT_EQ(library.blockLocations->size(), 2 + 5);
  EXPECT_EQ(location(source[1]), (BlockLocation{S, 1}));
  EXPECT_FALSE(library.blockLocations->contains("x"));
}

TEST_F(MoveFixture, MoveBlocksRefusals) {
  // The snapshot is a full copy, so one comparison shows that no map changed in a refused move.
  const Collection before = library;
  moveBlocks(library, {"a"}, S, S);
  moveBlocks(library, {"a"}, S, numberedUuid(9));
  moveBlocks(library, {"c"}, S, T); // trashed, so not among the readable blocks
  moveBlocks(library, {"x"}, S, T); // another thought's block
  moveBlocks(library, {"a"}, numberedUuid(9), T);
  EXPECT_EQ(library, before);
  trash(T);
  const Collection trashedTarget = library;
  moveBlocks(library, {"a"}, S, T);
  EXPECT_EQ(library, trashedTarget);
  // Now S is tried as a trashed target and as a trashed source; both are refused.
  trash(S);
  const Collection trashedSource = library;
  moveBlocks(library, {"x"}, X, S);
  moveBlocks(library, {"a"}, S, X);
  EXPECT_EQ(library, trashedSource);
}

// moveBlock finds the source itself instead of being given it, and works from a trashed owner
// where moveBlocks refuses. Trashed c lies between b and d but does not cut d off from b's
// subtree.
TEST_F(MoveFixture, MoveBlockTakesItsUntrashedNestedBlocks) {
  trash(S); // the owner's trash state is not looked at
  moveBlock(library, "b", T);
  EXPECT_EQ(list(S), (std::vector<QString>{"a", "c", "e"}));
  EXPECT_EQ(list(T), (std::vector<QString>{"t", "b", "d"}));
  EXPECT_EQ(indent("b"), 0);
  EXPECT_EQ(indent("d"), 1);
  EXPECT_EQ(location("d"), (BlockLocation{T, 2}));
  EXPECT_TRUE(library.connections.contains(Connection::idBetween(ContentRef::thought(T), ContentRef::thought(X))));
}

TEST_F(MoveFixture, MoveBlockRefusals) {
  const Collection before = library;
  moveBlock(library, "c", T);               // trashed block
  moveBlock(library, "a", numberedUuid(9)); // missing target
  moveBlock(library, "a", S);               // its own thought
  moveBlock(library, "zz", T);              // no such block
  EXPECT_EQ(library, before);
  trash(T);
  const Collection trashed = library;
  moveBlock(library, "a", T);
  EXPECT_EQ(library, trashed);
}

// A standalone task has no list to leave. Joining T puts it at the end, resets its indent from 3
// to 0 and clears the standalone flag, while the due day and completion time stay.
TEST_F(MoveFixture, StandaloneTaskJoinsAThought) {
  Block task = Block::make("task", BlockKind::todo, "Call", {}, false, 3);
  task.task = TaskPlanning{true, Timestamp{1}};
  task.task->due = TaskDay{2025, 1, 2};
  task.task->completed = Timestamp{4};
  library.blocks.set("task", task);

  moveBlock(library, "task", T);
  EXPECT_EQ(list(T), (std::vector<QString>{"t", "task"}));
  Block expected = task;
  expected.indent = 0;
  expected.task->standalone = false;
  EXPECT_EQ(*library.blocks.find("task"), expected);
  EXPECT_EQ(location("task"), (BlockLocation{T, 1}));
}

} // namespace

/*
 * Exercises replacing the blocks of a thought, or a single block, with a new list, and adding a
 * whole new thought. Each test builds a small library, makes the change, then reads the parts that
 * must agree afterwards: the thought's list, the block records, the trash dates, the location
 * index and the connections. Replacing through a thought trashes the listed blocks that are left
 * out, while replacing through a block splices the list and trashes nothing. A reference that
 * can't be resolved makes the call return false and leaves the library as it was.
 */
#include "core/model/ContentReplacement.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"
#include "core/model/Trash.h"
#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The two times differ so that a trash date tells whether this replacement dropped the block or it
// was in the trash before.
constexpr Timestamp kReplaceTime{5000};
constexpr Timestamp kReplaceEarlier{100};

// Starts each test with thought A listing a1, a2 and a3 and thought B listing b1, all indexed. The
// helpers read the library at the time of the call, so they show its state after the latest
// change.
class ReplaceContent : public ::testing::Test {
protected:
  void SetUp() override {
    addListedThought(library, 'A', {paragraph("a1"), paragraph("a2"), paragraph("a3")});
    addListedThought(library, 'B', {paragraph("b1")});
  }

  const Thought& a() const { return thoughtOf(library, 'A'); }
  // The index stored in an entry is only a hint that the lookup corrects against the list. These
  // checks therefore demand the right thought in the entry, but not an exact stored index.
  BlockLocation locationOf(const char* id) const { return foundLocation(library, QString::fromLatin1(id)); }
  // Gives no value for a block outside the trash, so absence can't be mistaken for a date.
  std::optional<Timestamp> trashDate(const char* id) const {
    const Timestamp* date = library.trashBlocks.find(QString::fromLatin1(id));
    return date ? std::optional(*date) : std::nullopt;
  }

  Collection library;
};

TEST_F(ReplaceContent, AnEmptyListLeavesOneNewEmptyParagraphAndTrashesEverythingElse) {
  // This has to be a copy, because a() refers into the library that the replacement changes.
  Thought before = a();
  ASSERT_TRUE(replaceContent(library, ContentRef::thought(thoughtID('A')), {}, kReplaceTime));
  ASSERT_EQ(a().blocks.size(), 1u);
  const QString fresh = a().blocks[0];
  EXPECT_TRUE(readsAsUuid(fresh));
  EXPECT_EQ(*library.blocks.find(fresh), Block::make(fresh, BlockKind::paragraph, QString()));
  for (const char* id : {"a1", "a2", "a3"}) EXPECT_EQ(trashDate(id), kReplaceTime) << id;
  // Taking over the new list in the copy lets one comparison cover all the other fields of the
  // thought.
  before.blocks = a().blocks;
  EXPECT_EQ(a(), before) << "only the list of the thought changes";
}

TEST_F(ReplaceContent, ADroppedBlockKeepsItsRecordAndItsOldLocationAndReturnsWhenGivenBack) {
  const Block a2 = *library.blocks.find(QStringLiteral("a2"));
  ASSERT_TRUE(
      replaceContent(library, ContentRef::thought(thoughtID('A')), {paragraph("a3"), paragraph("a1")}, kReplaceTime));
  EXPECT_EQ(a().blocks, ids({"a3", "a1"}));
  EXPECT_EQ(*library.blocks.find(QStringLiteral("a2")), a2);
  EXPECT_EQ(trashDate("a2"), kReplaceTime);
  // The list is now a3, a1, so a2 is found nowhere in it and its entry is returned as written. It
  // still says 1, the same place a1 has now taken.
  EXPECT_EQ(locationOf("a2"), (BlockLocation{thoughtID('A'), 1}));
  EXPECT_EQ(locationOf("a3"), (BlockLocation{thoughtID('A'), 0}));
  EXPECT_EQ(locationOf("a1"), (BlockLocation{thoughtID('A'), 1}));

  // Giving the block back is enough to take it out of the trash; no separate restore is needed.
  ASSERT_TRUE(replaceContent(library, ContentRef::thought(thoughtID('A')),
                             {paragraph("a3"), paragraph("a2"), paragraph("a1")}, kReplaceTime));
  EXPECT_EQ(trashDate("a2"), std::nullopt);
  EXPECT_EQ(locationOf("a2"), (BlockLocation{thoughtID('A'), 1}));
}

// Blocks that were in the trash before the edit are not the editor's to drop:
// they keep their first date and their place, so a trashed branch can still be
// restored whole.
TEST_F(ReplaceContent, BlocksAlreadyInTheTrashKeepTheirDateAndTheirPlace) {
  // The thought starts with list, of which trashed already has the earlier date. Incoming is what
  // the editor hands back, and expected is the list after trashed blocks are woven in again.
  struct Case {
    const char* name;
    std::vector<QString> list;
    std::vector<QString> trashed;
    std::vector<QString> incoming;
    std::vector<QString> expected;
  };
  // A trashed block follows the nearest block before it that is kept. With x, h, t1, p and
  // incoming x, p, the predecessor h is dropped, so t1 looks back to x and the result is x, t1, p.
  // If the predecessor comes in twice, as in h, p, h, t1 goes after the first h only.
  const Case cases[] = {
      {"stays after its kept predecessor", ids({"h", "t1", "t2", "p"}), ids({"t1", "t2"}), ids({"h", "p"}),
       ids({"h", "t1", "t2", "p"})},
      {"new blocks come after the trashed ones", ids({"h", "t1", "p"}), ids({"t1"}), ids({"h", "n", "p"}),
       ids({"h", "t1", "n", "p"})},
      {"follows its predecessor when reordered", ids({"x", "h", "t1", "p"}), ids({"t1"}), ids({"p", "h", "x"}),
       ids({"p", "h", "t1", "x"})},
      {"a dropped predecessor passes it to the one before", ids({"x", "h", "t1", "p"}), ids({"t1"}), ids({"x", "p"}),
       ids({"x", "t1", "p"})},
      {"without a kept predecessor it goes first", ids({"t1", "h", "t2"}), ids({"t1", "t2"}), ids({"n"}),
       ids({"t1", "t2", "n"})},
      {"a trashed block given back leaves the trash", ids({"h", "t1"}), ids({"t1"}), ids({"t1", "h"}),
       ids({"t1", "h"})},
      {"a block listed twice is dropped at both places", ids({"d", "x", "d"}), {}, ids({"x"}), ids({"x"})},
      {"a repeated predecessor carries it once", ids({"h", "t1", "p"}), ids({"t1"}), ids({"h", "p", "h"}),
       ids({"h", "t1", "p", "h"})},
  };
  for (const Case& c : cases) {
    Collection lib;
    std::vector<Block> blocks;
    for (const QString& id : c.list) blocks.push_back(paragraph(id.toLatin1().constData()));
    addListedThought(lib, 'T', blocks);
    for (const QString& id : c.trashed) lib.trashBlocks.set(id, kReplaceEarlier);
    std::vector<Block> incoming;
    for (const QString& id : c.incoming) incoming.push_back(paragraph(id.toLatin1().constData()));

    ASSERT_TRUE(replaceContent(lib, ContentRef::thought(thoughtID('T')), incoming, kReplaceTime)) << c.name;
    const Thought& thought = thoughtOf(lib, 'T');
    EXPECT_EQ(thought.blocks, c.expected) << c.name;
    for (const QString& id : c.trashed) {
      const bool givenBack = std::find(c.incoming.begin(), c.incoming.end(), id) != c.incoming.end();
      // The default of -1 stands for a block that isn't in the trash, as neither time used here
      // has that value.
      EXPECT_EQ(lib.trashBlocks.value(id, Timestamp{-1}), givenBack ? Timestamp{-1} : kReplaceEarlier) << c.name;
    }
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // An id listed twice has one index entry, which can't name both places, so its position
      // isn't checked.
      if (std::count(c.expected.begin(), c.expected.end(), c.expected[i]) != 1) continue;
      EXPECT_EQ(foundLocation(lib, c.expected[i]).index, std::int64_t(i)) << c.name;
    }
  }
}

TEST_F(ReplaceContent, EditingAThoughtKeepsATrashedBranchRestorableWhole) {
  Collection lib;
  addListedThought(lib, 'T', {paragraph("h"), paragraph("c1", 1), paragraph("c2", 2), paragraph("p")});
  // The indents 1 and 2 put c2 under c1, so trashing c1 takes c2 along, while p at indent 0 stays
  // out of the branch.
  trashBlock(lib, QStringLiteral("c1"), kReplaceEarlier);
  ASSERT_EQ(trashedBranchIDs(lib, QStringLiteral("c1")), ids({"c1", "c2"}));

  // The editor shows only h and p; the user changes h's text.
  Block h = paragraph("h");
  h.text = QStringLiteral("changed");
  ASSERT_TRUE(replaceContent(lib, ContentRef::thought(thoughtID('T')), {h, paragraph("p")}, kReplaceTime));
  EXPECT_EQ(lib.trashBlocks.value(QStringLiteral("c2")), kReplaceEarlier);

  // Restoring c1 alone must bring c2 back too. That works only if the edit left both in the list
  // between h and p and didn't give c2 a new date.
  restore(lib, ContentRef::block(QStringLiteral("c1")));
  EXPECT_TRUE(lib.trashBlocks.empty());
  EXPECT_EQ(thoughtOf(lib, 'T').blocks, ids({"h", "c1", "c2", "p"}));
}

TEST_F(ReplaceContent, ABlockReferenceSplicesTheNewIdsInPlaceOfTheBlock) {
  ASSERT_TRUE(replaceContent(library, ContentRef::block(QStringLiteral("a2")), {paragraph("a2"), paragraph("n")},
                             kReplaceTime));
  EXPECT_EQ(a().blocks, ids({"a1", "a2", "n", "a3"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(foundLocation(library, a().blocks[i]), (BlockLocation{thoughtID('A'), i}));

  // Here a1 leaves the list but keeps its record and gets no trash date, unlike a block left out
  // when a whole thought is replaced.
  ASSERT_TRUE(replaceContent(library, ContentRef::block(QStringLiteral("a1")), {paragraph("m")}, kReplaceTime));
  EXPECT_EQ(a().blocks, ids({"m", "a2", "n", "a3"}));
  EXPECT_TRUE(library.blocks.contains(QStringLiteral("a1")));
  EXPECT_TRUE(library.trashBlocks.empty()) << "the replaced block itself is not trashed";
}

TEST_F(ReplaceContent, ContentThatCannotBeResolvedIsLeftAlone) {
  // Adds two records that no thought lists: a plain paragraph, which can't be replaced through its
  // own reference, and a standalone task, which can if the new list still contains it.
  Collection unowned = library;
  unowned.blocks.set(QStringLiteral("o"), paragraph("o"));
  unowned.blocks.set(QStringLiteral("s"), standaloneTask("s"));
  struct Case {
    const char* name;
    ContentRef ref;
  };
  const Case cases[] = {
      {"missing thought", ContentRef::thought(thoughtID('Z'))},
      {"block no thought lists", ContentRef::block(QStringLiteral("o"))},
      {"missing block", ContentRef::block(QStringLiteral("zz"))},
      {"standalone task left out of its own replacement", ContentRef::block(QStringLiteral("s"))},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, compared as a whole afterwards, shows that a refused replacement
    // leaves no partial change behind.
    Collection lib = unowned;
    EXPECT_FALSE(replaceContent(lib, c.ref, {paragraph("n")}, kReplaceTime)) << c.name;
    EXPECT_EQ(lib, unowned) << c.name;
  }
}

TEST_F(ReplaceContent, AStandaloneTaskStaysAStandaloneTaskWhateverItBecomes) {
  library.blocks.set(QStringLiteral("s"), standaloneTask("s"));
  const Collection before = library;
  const Block todo = Block::make(QStringLiteral("s"), BlockKind::todo, QStringLiteral("task"));
  const Block heading = Block::make(QStringLiteral("n"), BlockKind::heading1, QStringLiteral("next"));
  // The incoming s carries no planning, so the stored one is kept. The heading is new, and beside
  // a standalone task it is turned into a to-do with standalone planning dated at the replacement.
  ASSERT_TRUE(replaceContent(library, ContentRef::block(QStringLiteral("s")), {todo, heading}, kReplaceTime));

  EXPECT_EQ(library.blocks.find(QStringLiteral("s"))->task, standaloneTask("s").task) << "the stored planning";
  const Block& n = *library.blocks.find(QStringLiteral("n"));
  EXPECT_EQ(n.kind, BlockKind::todo);
  EXPECT_EQ(n.task, TaskPlanning::make(true, kReplaceTime));
  // Standalone tasks belong to no thought, so neither the lists nor the index nor the trash may
  // change.
  EXPECT_EQ(library.thoughts, before.thoughts);
  EXPECT_EQ(library.blockLocations, before.blockLocations);
  EXPECT_EQ(library.trashBlocks, before.trashBlocks);
}

TEST_F(ReplaceContent, ATaskWrittenIntoAThoughtIsNoLongerStandalone) {
  library.blocks.set(QStringLiteral("s"), standaloneTask("s"));
  ASSERT_TRUE(replaceContent(library, ContentRef::thought(thoughtID('B')),
                             {paragraph("b1"), Block::make(QStringLiteral("s"), BlockKind::todo, QStringLiteral("x"))},
                             kReplaceTime));
  // The planning comes from the stored record, as the incoming block has none. Its time stays and
  // only the standalone flag is cleared.
  TaskPlanning expected = *standaloneTask("s").task;
  expected.standalone = false;
  EXPECT_EQ(library.blocks.find(QStringLiteral("s"))->task, expected);
  EXPECT_TRUE(isAvailable(library, ContentRef::block(QStringLiteral("s"))));
}

TEST_F(ReplaceContent, MakesAMissingIndexPresentAndReconcilesReferences) {
  library.blockLocations.reset();
  ASSERT_TRUE(replaceContent(library, ContentRef::thought(thoughtID('B')), {linking("b1", 'A')}, kReplaceTime));
  ASSERT_TRUE(library.blockLocations);
  // The new index holds b1 alone: the replacement enters the blocks it wrote and doesn't index
  // those of thought A.
  EXPECT_EQ(library.blockLocations->size(), 1);
  const Connection* connection = library.connections.find(
      Connection::idBetween(ContentRef::thought(thoughtID('A')), ContentRef::thought(thoughtID('B'))));
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->referenceBlocks, ids({"b1"}));
}

TEST(AddThought, TheDefaultThoughtHoldsOneEmptyParagraph) {
  Collection library;
  library.blockLocations.reset();
  const ContentRef ref = addThought(library, QString(), kReplaceTime);
  ASSERT_TRUE(ref.isThought());
  EXPECT_TRUE(readsAsUuid(ref.rawID));
  const Thought& thought = *library.thoughts.find(ref.rawID);
  EXPECT_EQ(thought.title, QString());
  EXPECT_EQ(thought.created, kReplaceTime);
  EXPECT_EQ(thought.opened, kReplaceTime);
  EXPECT_FALSE(thought.titleIsUserChosen || thought.trashed || thought.importedSource);
  ASSERT_EQ(thought.blocks.size(), 1u);
  EXPECT_EQ(library.blocks.find(thought.blocks[0])->kind, BlockKind::paragraph);
  // This lookup dereferences the index without a check, so it also relies on addThought having
  // created the one removed above.
  EXPECT_EQ(foundLocation(library, thought.blocks[0]), (BlockLocation{ref.rawID, 0}));
}

TEST(AddThought, StoresTheBlocksAsGivenAndConnectsItsLinks) {
  Collection library;
  addListedThought(library, 'A', {paragraph("a1")});
  library.trashBlocks.set(QStringLiteral("x"), kReplaceEarlier);
  Block task = standaloneTask("t");
  task.checked = true;
  const ContentRef ref =
      addThought(library, QStringLiteral("  Title "), {linking("x", 'A'), task, paragraph("x")}, kReplaceTime);
  const Thought& thought = *library.thoughts.find(ref.rawID);
  EXPECT_EQ(thought.title, QStringLiteral("  Title "));
  EXPECT_EQ(thought.blocks, ids({"x", "t", "x"}));
  EXPECT_EQ(*library.blocks.find(QStringLiteral("x")), paragraph("x")) << "the later record of a repeated id wins";
  EXPECT_EQ(foundLocation(library, QStringLiteral("x")), (BlockLocation{ref.rawID, 0})) << "found at its first listing";
  TaskPlanning owned = *task.task;
  owned.standalone = false;
  EXPECT_EQ(library.blocks.find(QStringLiteral("t"))->task, owned) << "taken as given, only no longer standalone";
  EXPECT_TRUE(library.trashBlocks.contains(QStringLiteral("x"))) << "the trash is not consulted";

  // x was in the trash (and its linking record is replaced), so only a new
  // thought shows the connection a link makes.
  EXPECT_TRUE(library.connections.empty());
  const ContentRef linked = addThought(library, QString(), {linking("y", 'A')}, kReplaceTime);
  const Connection* connection =
      library.connections.find(Connection::idBetween(ContentRef::thought(thoughtID('A')), linked));
  ASSERT_TRUE(connection);
  // A connection made from a link is explicitly not manual; an unset flag would count as manual.
  EXPECT_EQ(connection->manual, false);
  EXPECT_EQ(connection->referenceBlocks, ids({"y"}));
}

} // namespace

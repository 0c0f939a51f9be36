/*
 * Checks moving blocks and thoughts to the Trash, restoring them, and the queries that rebuild
 * trashed branches. A branch is not stored as such: it is read back from the indentation in a
 * thought's list and from blocks sharing one trash date, so most tests vary those two. A
 * randomised test compares trashBranchGroups with a plain walk over every list. The last tests
 * cover what restoring must put back: list positions, recorded locations and connections between
 * thoughts.
 */
#include "core/model/Trash.h"

#include "core/model/Availability.h"
#include "core/model/ThoughtReferences.h"
#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The two dates are 3600 seconds apart; branches are told apart by comparing dates for equality,
// so they must differ.
constexpr Timestamp kHourAgo{1000};
constexpr Timestamp kTrashTime{4600};

QString trashedID(const char* name) {
  return QString::fromLatin1(name);
}

// h at 0 with children at 1, 2, 1, then a sibling at 0.
class TrashOutline : public ::testing::Test {
protected:
  void SetUp() override {
    addListedThought(library, 'A',
                     {paragraph("h"), paragraph("c1", 1), paragraph("g", 2), paragraph("c2", 1), paragraph("s")});
  }

  // Copied into an ordered map so that a test can compare the whole Trash, dates included, with
  // one expectation.
  std::map<QString, Timestamp> trash() const {
    std::map<QString, Timestamp> dates;
    for (const auto& [block, date] : library.trashBlocks) dates[block] = date;
    return dates;
  }

  Collection library;
};

TEST_F(TrashOutline, TrashingABlockTakesItsNestedBlocksWithOneDate) {
  // h is at indent 0, so the branch runs over c1, g and c2 and stops at s, the next block at
  // indent 0.
  trashBlock(library, trashedID("h"), kTrashTime);
  EXPECT_EQ(trash(), (std::map<QString, Timestamp>{
                         {"h", kTrashTime}, {"c1", kTrashTime}, {"g", kTrashTime}, {"c2", kTrashTime}}));
  EXPECT_EQ(thoughtOf(library, 'A').blocks.size(), 5u) << "trashed blocks stay listed";
  EXPECT_EQ(trashedBranchIDs(library, trashedID("h")), ids({"h", "c1", "g", "c2"}));

  // Trashing a block already in the Trash, or an ID that names no block, must change nothing: the
  // date 9999 may not replace the earlier one.
  const Collection trashed = library;
  trashBlock(library, trashedID("c1"), Timestamp{9999});
  trashBlock(library, trashedID("nothing"), Timestamp{9999});
  EXPECT_EQ(library, trashed);
}

TEST_F(TrashOutline, AnEarlierTrashedChildKeepsItsDateAndStaysABranchOfItsOwn) {
  // The order matters: g must already have its own date when its ancestor h is trashed.
  trashBlock(library, trashedID("g"), kHourAgo);
  trashBlock(library, trashedID("h"), kTrashTime);
  EXPECT_EQ(trash(),
            (std::map<QString, Timestamp>{{"h", kTrashTime}, {"c1", kTrashTime}, {"g", kHourAgo}, {"c2", kTrashTime}}));
  // g ends neither the walk nor the branch: c2 comes after it in the list and still belongs to h,
  // because its date is the same as h's.
  EXPECT_EQ(trashedBranchIDs(library, trashedID("h")), ids({"h", "c1", "c2"}));
  EXPECT_EQ(trashedBranchIDs(library, trashedID("g")), ids({"g"}));
  // g has no key here, since nothing trashed with it is nested under it.
  EXPECT_EQ(trashBranchGroups(library), (std::map<QString, std::vector<QString>>{{"h", ids({"c1", "c2"})}}));
  EXPECT_EQ(groupedTrashDescendants(library), (std::set<QString>{"c1", "c2"}));

  // Restoring h brings back only the blocks that share its date, so g stays in the Trash although
  // it is nested under h.
  restore(library, ContentRef::block(trashedID("h")));
  EXPECT_EQ(trash(), (std::map<QString, Timestamp>{{"g", kHourAgo}}));
}

TEST_F(TrashOutline, BranchQueriesOnBlocksOutsideTheUsualShape) {
  // The task is stored as a block but put in no thought's list, so there is no outline to read a
  // branch from.
  library.blocks.set(trashedID("task"), standaloneTask("task"));
  trashBlock(library, trashedID("task"), kTrashTime);
  EXPECT_EQ(library.trashBlocks.size(), 1);
  EXPECT_EQ(trashedBranchIDs(library, trashedID("task")), ids({"task"})) << "no owner: the root alone";
  EXPECT_TRUE(trashedBranchIDs(library, trashedID("h")).empty()) << "not trashed";
  EXPECT_TRUE(trashBranchGroups(library).empty());

  trashBlock(library, trashedID("s"), kTrashTime);
  EXPECT_TRUE(trashBranchGroups(library).empty()) << "a root without trashed children has no key";
  EXPECT_TRUE(groupedTrashDescendants(library).empty());

  Collection inTrashedThought;
  addListedThought(inTrashedThought, 'T', {paragraph("p"), paragraph("q", 1)});
  trashBlock(inTrashedThought, trashedID("p"), kTrashTime);
  // The thought is trashed after its block, so p and q keep their dates. The branch can still be
  // read from p, but the groups leave out trashed thoughts.
  Thought t = thoughtOf(inTrashedThought, 'T');
  t.trashed = kTrashTime;
  inTrashedThought.thoughts.set(t.id, t);
  EXPECT_EQ(trashedBranchIDs(inTrashedThought, trashedID("p")), ids({"p", "q"}));
  EXPECT_TRUE(trashBranchGroups(inTrashedThought).empty());
}

// Every live thought's list walked, nothing skipped: what trashBranchGroups
// must find while walking only the thoughts that can hold a group.
std::map<QString, std::vector<QString>> groupsOfEveryList(const Collection& library) {
  std::map<QString, std::vector<QString>> groups;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (thought.trashed) return;
    // The blocks enclosing the current one, outermost first, each with its trash date or null when
    // it is live. Blocks at the same or a deeper indent are dropped before the current one is
    // judged.
    std::vector<std::pair<const Block*, const Timestamp*>> ancestors;
    for (const QString& id : thought.blocks) {
      const Block* block = library.blocks.find(id);
      if (!block) continue;
      while (!ancestors.empty() && ancestors.back().first->indent >= block->indent) ancestors.pop_back();
      const Timestamp* trashed = library.trashBlocks.find(id);
      if (trashed)
        for (const auto& [ancestor, date] : ancestors)
          if (date && *date == *trashed) {
            // The search runs from the outermost ancestor and stops at the first equal date, so a
            // block joins one group at most. With h, c1 and g all trashed at 4600, g goes under h
            // and not under c1.
            groups[ancestor->id].push_back(id);
            break;
          }
      // Live blocks are pushed too, with a null date that the check above passes over.
      ancestors.emplace_back(block, trashed);
    }
  });
  return groups;
}

// Blocks trashed alone, in branches, at one instant in several thoughts or
// nested under a block trashed earlier, and thoughts trashed: the groups are
// those of walking every list.
TEST(TrashBranchGroups, WalkingOnlyThoughtsWithSharedTrashDatesFindsEveryGroup) {
  // The seed is fixed so that a failing round comes up again when the same build is run again.
  std::mt19937 random(20261215);
  for (int round = 0; round < 200; ++round) {
    Collection library;
    std::vector<QString> blockIDs;
    for (char letter = 'A'; letter < 'A' + 4; ++letter) {
      std::vector<Block> blocks;
      std::int64_t indent = 0;
      for (int i = 0; i < 6; ++i) {
        const std::string id = std::string(1, letter) + std::to_string(i);
        blocks.push_back(paragraph(id.c_str(), indent));
        blockIDs.push_back(QString::fromStdString(id));
        // The indent moves by -1, 0 or 1 and never drops below 0, so a block is at most one level
        // deeper than the one before it.
        indent = std::max<std::int64_t>(0, indent + std::int64_t(random() % 3) - 1);
      }
      addListedThought(library, letter, blocks);
    }
    // Up to five trashings draw from only five dates, 0 to 4, so separate trashings often share a
    // date, within one thought or across several.
    for (int trashings = int(random() % 6); trashings > 0; --trashings)
      trashBlock(library, blockIDs[random() % blockIDs.size()], Timestamp{double(random() % 5)});
    // In about one round in four, thought A is trashed as well, and its groups must then vanish
    // from both results.
    if (random() % 4 == 0) {
      Thought thought = thoughtOf(library, 'A');
      thought.trashed = kTrashTime;
      library.thoughts.set(thought.id, thought);
    }
    ASSERT_EQ(trashBranchGroups(library), groupsOfEveryList(library)) << "round " << round;
  }
}

TEST_F(TrashOutline, RestoringADroppedBlockPutsItBackAtItsRecordedPosition) {
  struct Case {
    const char* name;
    std::int64_t index;
    std::vector<QString> expected;
  };
  const Case cases[] = {
      {"inside the list", 1, ids({"h", "x", "c1", "g", "c2", "s"})},
      {"past the end", 42, ids({"h", "c1", "g", "c2", "s", "x"})},
  };
  for (const Case& c : cases) {
    Collection lib = library;
    // x exists and is in the Trash but stands in no list; only the recorded location says where it
    // belongs. Index 42 lies past the five listed blocks, so x goes to the end.
    lib.blocks.set(trashedID("x"), paragraph("x"));
    lib.trashBlocks.set(trashedID("x"), kHourAgo);
    lib.blockLocations->set(trashedID("x"), BlockLocation{thoughtID('A'), c.index});
    restore(lib, ContentRef::block(trashedID("x")));
    EXPECT_EQ(thoughtOf(lib, 'A').blocks, c.expected) << c.name;
    EXPECT_TRUE(lib.trashBlocks.empty()) << c.name;
    // Inserting x shifts the blocks after it, so their recorded locations must move too: with x at
    // 1, c1 goes from 1 to 2 and s from 4 to 5.
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(foundLocation(lib, c.expected[i]), (BlockLocation{thoughtID('A'), std::int64_t(i)})) << c.name;
  }

  // Without a usable entry it only leaves the trash.
  library.blocks.set(trashedID("y"), paragraph("y"));
  library.trashBlocks.set(trashedID("y"), kHourAgo);
  restore(library, ContentRef::block(trashedID("y")));
  EXPECT_TRUE(library.trashBlocks.empty());
  // Out of the Trash, y is still in no thought's list, so it does not count as available.
  EXPECT_FALSE(isAvailable(library, ContentRef::block(trashedID("y"))));
}

TEST_F(TrashOutline, RestoringAThoughtLeavesItsTrashedBlocksInTheTrash) {
  // s gets the same date as the thought on purpose: equal dates must not make restoring the
  // thought restore the block.
  trashBlock(library, trashedID("s"), kTrashTime);
  Thought a = thoughtOf(library, 'A');
  a.trashed = kTrashTime;
  library.thoughts.set(a.id, a);
  restore(library, ContentRef::thought(a.id));
  EXPECT_FALSE(thoughtOf(library, 'A').trashed);
  EXPECT_TRUE(library.trashBlocks.contains(trashedID("s")));
}

TEST(TrashReferences, TrashingTheOnlyLinkingBlockRemovesTheConnectionAndRestoringBringsItBack) {
  Collection library;
  addListedThought(library, 'A', {});
  addListedThought(library, 'B', {paragraph("b0"), linking("b1", 'A')});
  // Derives the connection from the link in b1. The test does not call this again, so trashBlock
  // and restore have to keep the connections in step themselves.
  reconcileThoughtReferences(library, thoughtID('B'));
  const Collection::Connections linked = library.connections;
  ASSERT_EQ(linked.size(), 1);

  trashBlock(library, trashedID("b1"), kTrashTime);
  EXPECT_TRUE(library.connections.empty());
  restore(library, ContentRef::block(trashedID("b1")));
  EXPECT_EQ(library.connections, linked);
}

} // namespace

#include "core/model/Trash.h"

#include "core/model/Availability.h"
#include "core/model/ThoughtReferences.h"
#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

constexpr Timestamp kHourAgo{1000};
constexpr Timestamp kNow{4600};

QString id(const char* name) { return QString::fromLatin1(name); }

// h at 0 with children at 1, 2, 1, then a sibling at 0.
class TrashOutline : public ::testing::Test {
protected:
  void SetUp() override {
    addListedThought(library, 'A', {paragraph("h"), paragraph("c1", 1), paragraph("g", 2), paragraph("c2", 1),
                                    paragraph("s")});
  }

  std::map<QString, Timestamp> trash() const {
    std::map<QString, Timestamp> dates;
    for (const auto& [block, date] : library.trashBlocks) dates[block] = date;
    return dates;
  }

  Collection library;
};

TEST_F(TrashOutline, TrashingABlockTakesItsNestedBlocksWithOneDate) {
  trashBlock(library, id("h"), kNow);
  EXPECT_EQ(trash(), (std::map<QString, Timestamp>{{"h", kNow}, {"c1", kNow}, {"g", kNow}, {"c2", kNow}}));
  EXPECT_EQ(thoughtOf(library, 'A').blocks.size(), 5u) << "trashed blocks stay listed";
  EXPECT_EQ(trashedBranchIDs(library, id("h")), ids({"h", "c1", "g", "c2"}));

  const Collection trashed = library;
  trashBlock(library, id("c1"), Timestamp{9999});
  trashBlock(library, id("nothing"), Timestamp{9999});
  EXPECT_EQ(library, trashed);
}

TEST_F(TrashOutline, AnEarlierTrashedChildKeepsItsDateAndStaysABranchOfItsOwn) {
  trashBlock(library, id("g"), kHourAgo);
  trashBlock(library, id("h"), kNow);
  EXPECT_EQ(trash(), (std::map<QString, Timestamp>{{"h", kNow}, {"c1", kNow}, {"g", kHourAgo}, {"c2", kNow}}));
  EXPECT_EQ(trashedBranchIDs(library, id("h")), ids({"h", "c1", "c2"}));
  EXPECT_EQ(trashedBranchIDs(library, id("g")), ids({"g"}));
  EXPECT_EQ(trashBranchGroups(library), (std::map<QString, std::vector<QString>>{{"h", ids({"c1", "c2"})}}));
  EXPECT_EQ(groupedTrashDescendants(library), (std::set<QString>{"c1", "c2"}));

  restore(library, ContentRef::block(id("h")));
  EXPECT_EQ(trash(), (std::map<QString, Timestamp>{{"g", kHourAgo}}));
}

TEST_F(TrashOutline, BranchQueriesOnBlocksOutsideTheUsualShape) {
  library.blocks.set(id("task"), standaloneTask("task"));
  trashBlock(library, id("task"), kNow);
  EXPECT_EQ(library.trashBlocks.size(), 1);
  EXPECT_EQ(trashedBranchIDs(library, id("task")), ids({"task"})) << "no owner: the root alone";
  EXPECT_TRUE(trashedBranchIDs(library, id("h")).empty()) << "not trashed";
  EXPECT_TRUE(trashBranchGroups(library).empty());

  trashBlock(library, id("s"), kNow);
  EXPECT_TRUE(trashBranchGroups(library).empty()) << "a root without trashed children has no key";
  EXPECT_TRUE(groupedTrashDescendants(library).empty());

  Collection inTrashedThought;
  addListedThought(inTrashedThought, 'T', {paragraph("p"), paragraph("q", 1)});
  trashBlock(inTrashedThought, id("p"), kNow);
  Thought t = thoughtOf(inTrashedThought, 'T');
  t.trashed = kNow;
  inTrashedThought.thoughts.set(t.id, t);
  EXPECT_EQ(trashedBranchIDs(inTrashedThought, id("p")), ids({"p", "q"}));
  EXPECT_TRUE(trashBranchGroups(inTrashedThought).empty());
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
    lib.blocks.set(id("x"), paragraph("x"));
    lib.trashBlocks.set(id("x"), kHourAgo);
    lib.blockLocations->set(id("x"), BlockLocation{thoughtID('A'), c.index});
    restore(lib, ContentRef::block(id("x")));
    EXPECT_EQ(thoughtOf(lib, 'A').blocks, c.expected) << c.name;
    EXPECT_TRUE(lib.trashBlocks.empty()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(lib.blockLocations->value(c.expected[i]), (BlockLocation{thoughtID('A'), std::int64_t(i)})) << c.name;
  }

  // Without a usable entry it only leaves the trash.
  library.blocks.set(id("y"), paragraph("y"));
  library.trashBlocks.set(id("y"), kHourAgo);
  restore(library, ContentRef::block(id("y")));
  EXPECT_TRUE(library.trashBlocks.empty());
  EXPECT_FALSE(isAvailable(library, ContentRef::block(id("y"))));
}

TEST_F(TrashOutline, RestoringAThoughtLeavesItsTrashedBlocksInTheTrash) {
  trashBlock(library, id("s"), kNow);
  Thought a = thoughtOf(library, 'A');
  a.trashed = kNow;
  library.thoughts.set(a.id, a);
  restore(library, ContentRef::thought(a.id));
  EXPECT_FALSE(thoughtOf(library, 'A').trashed);
  EXPECT_TRUE(library.trashBlocks.contains(id("s")));
}

TEST(TrashReferences, TrashingTheOnlyLinkingBlockRemovesTheConnectionAndRestoringBringsItBack) {
  Collection library;
  addListedThought(library, 'A', {});
  addListedThought(library, 'B', {paragraph("b0"), linking("b1", 'A')});
  reconcileThoughtReferences(library, thoughtID('B'));
  const Collection::Connections linked = library.connections;
  ASSERT_EQ(linked.size(), 1);

  trashBlock(library, id("b1"), kNow);
  EXPECT_TRUE(library.connections.empty());
  restore(library, ContentRef::block(id("b1")));
  EXPECT_EQ(library.connections, linked);
}

} // namespace

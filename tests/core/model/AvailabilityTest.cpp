/*
 * Checks which thoughts and blocks of a library can be used, which thought owns a block, and how
 * manual connections are made. The tests build a Collection in memory with fixture helpers, bend
 * it into a state such as a trashed owner or a stale index entry, then query it through free
 * functions. A thought's block list, the trash map and the location index are edited separately
 * here, which is how they can be made to disagree. A thought is a value: it is copied out, changed
 * and set back under its id.
 */
#include "core/model/Availability.h"

#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

QString idOf(const char* name) {
  return QString::fromLatin1(name);
}

TEST(Availability, WhatCountsAsAvailable) {
  Collection library;
  addListedThought(library, 'A', {paragraph("live"), paragraph("trashed")});
  addListedThought(library, 'T', {paragraph("inTrashedThought")});
  Thought trashed = thoughtOf(library, 'T');
  trashed.trashed = Timestamp{9};
  library.thoughts.set(trashed.id, trashed);
  // Trashing a block leaves its id in A's list, so a query has to consult the trash map as well as
  // the list.
  library.trashBlocks.set(idOf("trashed"), Timestamp{3});
  Thought a = thoughtOf(library, 'A');
  // A now lists an id that has no record in the blocks map; being listed is not enough to be
  // available.
  a.blocks.push_back(idOf("listedButMissing"));
  library.thoughts.set(a.id, a);
  library.blocks.set(idOf("task"), standaloneTask("task"));
  library.blocks.set(idOf("trashedTask"), standaloneTask("trashedTask"));
  library.trashBlocks.set(idOf("trashedTask"), Timestamp{3});
  // This record is in no thought's list and is not a standalone task, so nothing makes it
  // available although it exists and is untrashed.
  library.blocks.set(idOf("orphan"), paragraph("orphan"));

  struct Case {
    ContentRef ref;
    bool available;
  };
  // The last case wraps a block's id in a thought reference: the kind decides where the id is
  // looked up, so "live" is found as a block and not as a thought.
  const Case cases[] = {
      {ContentRef::thought(thoughtID('A')), true},          {ContentRef::thought(thoughtID('T')), false},
      {ContentRef::thought(thoughtID('Z')), false},         {ContentRef::block(idOf("live")), true},
      {ContentRef::block(idOf("trashed")), false},          {ContentRef::block(idOf("inTrashedThought")), false},
      {ContentRef::block(idOf("listedButMissing")), false}, {ContentRef::block(idOf("task")), true},
      {ContentRef::block(idOf("trashedTask")), false},      {ContentRef::block(idOf("orphan")), false},
      {ContentRef::thought(idOf("live")), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAvailable(library, c.ref), c.available) << c.ref.id().toStdString();

  // A trashed thought still owns and shows its untrashed blocks.
  EXPECT_EQ(source(library, ContentRef::thought(thoughtID('T')))->id, thoughtID('T'));
  EXPECT_EQ(content(library, ContentRef::thought(thoughtID('T'))).size(), 1u);
  // A lists three ids, but the trashed one and the one without a record are skipped, leaving one
  // block.
  EXPECT_EQ(content(library, ContentRef::thought(thoughtID('A'))), std::vector<Block>{paragraph("live")});
  // Asked for directly, a trashed block still yields its content, though the same block is left
  // out when read through its thought.
  EXPECT_EQ(content(library, ContentRef::block(idOf("trashed"))), std::vector<Block>{paragraph("trashed")});
  EXPECT_TRUE(content(library, ContentRef::block(idOf("nothing"))).empty());
}

// The index is a hint: each entry is checked against the lists it names.
TEST(Availability, OwnersAreFoundThroughStaleAndMissingIndexEntries) {
  Collection base;
  addListedThought(base, 'A', {paragraph("x1"), paragraph("x2")});
  addListedThought(base, 'B', {paragraph("y1")});
  addListedThought(base, 'C', {});
  Thought trashedC = thoughtOf(base, 'C');
  trashedC.trashed = Timestamp{1};
  base.thoughts.set(trashedC.id, trashedC);
  // The record exists but no list holds it, so an index entry is the one thing that can give it an
  // owner.
  base.blocks.set(idOf("gone"), paragraph("gone"));

  struct Case {
    const char* name;
    const char* block;
    std::optional<BlockLocation> entry; // nullopt: no entry
    std::optional<char> owner;
    // False when the owner comes from the index entry alone and its list does not hold the block.
    bool listed;
    bool available;
  };
  // In the base, x2 sits at position 1 of A and y1 at position 0 of B. The entry {A, 0} for y1
  // points at x1, so the lookup has to go on to B. For "gone" no list can overrule the entry, so A
  // owns it even with position 5 in a list of two.
  const Case cases[] = {
      {"fresh entry", "x2", BlockLocation{thoughtID('A'), 1}, 'A', true, true},
      {"wrong position, same thought", "x2", BlockLocation{thoughtID('A'), 0}, 'A', true, true},
      {"position past the end", "x2", BlockLocation{thoughtID('A'), 9}, 'A', true, true},
      {"names a thought that no longer lists it", "y1", BlockLocation{thoughtID('A'), 0}, 'B', true, true},
      {"names a missing thought", "y1", BlockLocation{thoughtID('Z'), 0}, 'B', true, true},
      {"no entry", "y1", std::nullopt, 'B', true, true},
      {"nobody lists it: the named thought still owns it", "gone", BlockLocation{thoughtID('A'), 5}, 'A', false, true},
      {"nobody lists it and its owner is trashed", "gone", BlockLocation{thoughtID('C'), 0}, 'C', false, false},
      {"nobody lists it and nothing names it", "gone", std::nullopt, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    // Each case edits its own copy, so one case's index entry cannot leak into the next.
    Collection library = base;
    if (c.entry)
      library.blockLocations->set(idOf(c.block), *c.entry);
    else
      library.blockLocations->remove(idOf(c.block));
    // Ownership and availability are checked apart: C is still reported as the owner of "gone"
    // although its being trashed makes the block unavailable.
    const BlockOwner owner = blockOwner(library, idOf(c.block));
    // Both sides become optional ids, so a null owner is compared without being dereferenced.
    EXPECT_EQ(owner.thought ? std::optional(owner.thought->id) : std::nullopt,
              c.owner ? std::optional(thoughtID(*c.owner)) : std::nullopt)
        << c.name;
    EXPECT_EQ(owner.listed, c.listed) << c.name;
    EXPECT_EQ(isAvailable(library, ContentRef::block(idOf(c.block))), c.available) << c.name;
  }
}

// B is added between C and D, so neither the first nor the last thought added would pass for the
// one with the smallest id.
TEST(Availability, WithoutAnIndexTheThoughtWithTheFirstIdWins) {
  Collection library;
  library.blockLocations.reset();
  addListedThought(library, 'C', {paragraph("shared")});
  addListedThought(library, 'B', {paragraph("shared")});
  addListedThought(library, 'D', {paragraph("shared")});
  EXPECT_EQ(source(library, ContentRef::block(idOf("shared")))->id, thoughtID('B'));
}

TEST(OwnedBlockIDs, ListedBlocksFirstThenUnlistedOnesTheIndexNamesInIdOrder) {
  Collection library;
  addListedThought(library, 'A', {paragraph("m"), standaloneTask("task"), paragraph("m")});
  addListedThought(library, 'B', {paragraph("elsewhere")});
  // The names are out of order to show that the result is sorted. "elsewhere" already has a record
  // from B's list, and "s2" is a standalone task.
  for (const char* unlisted : {"b2", "a1", "elsewhere", "s2"}) {
    if (std::string_view(unlisted) == "s2")
      library.blocks.set(idOf(unlisted), standaloneTask(unlisted));
    else if (std::string_view(unlisted) != "elsewhere")
      library.blocks.set(idOf(unlisted), paragraph(unlisted));
    // Position 7 is past the end of A's three entries, so these entries can only work by the
    // thought they name.
    library.blockLocations->set(idOf(unlisted), BlockLocation{thoughtID('A'), 7});
  }
  library.blockLocations->set(idOf("missingRecord"), BlockLocation{thoughtID('A'), 0});
  // The repeated "m" is kept twice, and both standalone tasks are left out, listed or not.
  // "elsewhere" stays with B, whose list outranks the index, while "missingRecord" is returned
  // without having a block record.
  EXPECT_EQ(ownedBlockIDs(library, thoughtID('A')), ids({"m", "m", "a1", "b2", "missingRecord"}));
  EXPECT_TRUE(ownedBlockIDs(library, thoughtID('Z')).empty());

  // With no index, unlisted blocks have nothing to name their owner, so what remains is the list
  // without its task.
  library.blockLocations.reset();
  EXPECT_EQ(ownedBlockIDs(library, thoughtID('A')), ids({"m", "m"}));
}

// A connection from an item to itself is refused. The id is the same for both orders of the ends,
// so connecting b to a finds a connection stored as a to b.
TEST(Connect, MakesOrMarksAManualConnection) {
  const ContentRef a = ContentRef::thought(thoughtID('A'));
  const ContentRef b = ContentRef::block(idOf("b"));
  Collection library;
  connect(library, a, a);
  EXPECT_TRUE(library.connections.empty());

  connect(library, b, a);
  EXPECT_EQ(library.connections.value(Connection::idBetween(a, b)), (Connection{b, a, std::nullopt, std::nullopt}));

  // An existing connection keeps its end order and its reference blocks; just the third field goes
  // from false to nullopt, and no second record appears.
  library.connections.set(Connection::idBetween(a, b), Connection{a, b, false, ids({"r"})});
  connect(library, b, a);
  EXPECT_EQ(library.connections.value(Connection::idBetween(a, b)), (Connection{a, b, std::nullopt, ids({"r"})}));
  EXPECT_EQ(library.connections.size(), 1);
}

} // namespace

/*
 * Checks the entry computed by comparing two libraries: a change for each record that differs,
 * holding its value on both sides, with one side absent when the record was added or removed. A
 * small wrapper fixes the label, key and time, so the tests vary only the libraries. They also pin
 * down the order of keys, the treatment of an absent location index and the fresh id given to an
 * entry.
 */
#include "core/history/EntryComputation.h"
#include "core/foundation/Identifiers.h"

#include "tests/core/history/HistoryTesting.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

const Timestamp kNow{500};

HistoryEntry between(const Collection& before, const Collection& after) {
  return historyEntryBetween(before, after, QStringLiteral("Step"), QStringLiteral("k"), kNow);
}

// Built anew on every call. A test that wants only its own edits to differ copies one result; a
// test that wants separately built maps calls it twice.
Collection sample() {
  return library({thought("T1", {"B1", "B2"}), thought("T2", {"B3"})},
                 {paragraph("B1", "one"), paragraph("B2", "two"), paragraph("B3", "three")});
}

TEST(EntryComputation, EqualLibrariesGiveAnEmptyEntryWithFreshIdentity) {
  const HistoryEntry entry = between(sample(), sample());
  EXPECT_TRUE(entry.isEmpty());
  ASSERT_TRUE(entry.blockLocations.has_value());
  EXPECT_TRUE(entry.blockLocations->empty());
  EXPECT_TRUE(readsAsUuid(entry.activityOperationID.value()));
  EXPECT_EQ(entry.activityOperationID->toUpper(), *entry.activityOperationID);
  EXPECT_EQ(entry.time, kNow);
  EXPECT_EQ(entry.label, "Step");
  EXPECT_EQ(entry.coalescingKey, "k");
  // Equal libraries compared again give another id, so the id stands for one computation and not
  // for its content.
  EXPECT_NE(entry.activityOperationID, between(sample(), sample()).activityOperationID);
}

// B2's block is unchanged and stays out of the block list, though its new trash date is listed on
// its own.
TEST(EntryComputation, ListsAddedRemovedAndReplacedRecordsWithBothSides) {
  const Collection before = sample();
  Collection after = before;
  after.blocks.set("B1", paragraph("B1", "one!"));
  after.blocks.remove("B3");
  after.blocks.set("B0", paragraph("B0", "new"));
  Thought opened = *after.thoughts.find("T2");
  opened.opened = {200};
  after.thoughts.set("T2", opened);
  after.trashBlocks.set("B2", {300});
  after.connections.set("C", Connection{ContentRef::thought("T1"), ContentRef::thought("T2"), false, std::nullopt});

  const HistoryEntry entry = between(before, after);
  // Stops the test here if the count is wrong, since the next lines index the list.
  ASSERT_EQ(keysOf(entry.blocks), (std::vector<QString>{"B0", "B1", "B3"}));
  EXPECT_EQ(entry.blocks[0], (ObjectChange<Block>{"B0", std::nullopt, paragraph("B0", "new")}));
  EXPECT_EQ(entry.blocks[1], (ObjectChange<Block>{"B1", paragraph("B1", "one"), paragraph("B1", "one!")}));
  EXPECT_EQ(entry.blocks[2], (ObjectChange<Block>{"B3", paragraph("B3", "three"), std::nullopt}));
  ASSERT_EQ(entry.thoughts.size(), 1u);
  EXPECT_EQ(entry.thoughts[0].before->opened, Timestamp{100});
  EXPECT_EQ(entry.thoughts[0].after->opened, Timestamp{200});
  EXPECT_EQ(entry.trashBlocks, (std::vector<ObjectChange<Timestamp>>{{"B2", std::nullopt, Timestamp{300}}}));
  EXPECT_EQ(keysOf(entry.connections), (std::vector<QString>{"C"}));
  EXPECT_TRUE(entry.workspaces.empty());
  // The edits touched the block map and never the location index, so B0 and B3 bring no location
  // change.
  EXPECT_TRUE(entry.blockLocations->empty());
}

TEST(EntryComputation, AbsentLocationIndexCountsAsEmpty) {
  Collection without = sample();
  without.blockLocations.reset();
  Collection alsoWithout = without;
  alsoWithout.blocks.set("B1", paragraph("B1", "changed"));

  EXPECT_TRUE(between(without, alsoWithout).blockLocations->empty());
  const HistoryEntry built = between(without, sample());
  // An absent index against one with three blocks reads as three additions. Checking the size
  // first matters, because all_of also holds for an empty list.
  EXPECT_EQ(built.blockLocations->size(), 3u);
  EXPECT_TRUE(std::all_of(built.blockLocations->begin(), built.blockLocations->end(),
                          [](const auto& c) { return !c.before && c.after; }));
  const HistoryEntry dropped = between(sample(), without);
  EXPECT_TRUE(std::all_of(dropped.blockLocations->begin(), dropped.blockLocations->end(),
                          [](const auto& c) { return c.before && !c.after; }));
}

// The flag is an optional bool: the first connection leaves it unset and the second stores false,
// which must count as one change.
TEST(EntryComputation, AbsentAndFalseManualFlagsDiffer) {
  Collection before;
  before.connections.set("C", Connection{ContentRef::thought("A"), ContentRef::thought("B")});
  Collection after = before;
  after.connections.set("C", Connection{ContentRef::thought("A"), ContentRef::thought("B"), false});
  EXPECT_EQ(between(before, after).connections.size(), 1u);
}

// The same keys go in forwards and backwards, and are listed once as additions and once as
// removals, so neither insertion order nor direction may show.
TEST(EntryComputation, KeysSortByCodePointsWhateverTheBuildOrder) {
  const std::vector<QString> keys{"b", "B", "a", "ab", "A", "é", "e\u0301x", "z"};
  Collection forwards;
  for (const QString& key : keys) forwards.blocks.set(key, paragraph(key, key));
  Collection backwards;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) backwards.blocks.set(*it, paragraph(*it, *it));

  // The last key, e with a combining accent and then x, sorts as if composed to é and x, hence
  // after é. By its raw code points it would start with e and come before z.
  const std::vector<QString> expected{"A", "B", "a", "ab", "b", "z", "é", "e\u0301x"};
  EXPECT_EQ(keysOf(between(Collection(), forwards).blocks), expected);
  EXPECT_EQ(keysOf(between(backwards, Collection()).blocks), expected);
}

TEST(EntryComputation, SeparatelyBuiltEqualMapsGiveNoChange) {
  // Nothing shared: the comparison must look inside rather than trust identity.
  EXPECT_TRUE(between(sample(), sample()).isEmpty());
  // B1 is written twice and ends with its first content, so the map has been through other writes
  // but holds equal records.
  Collection rebuilt = sample();
  rebuilt.blocks.set("B1", paragraph("B1", "x"));
  rebuilt.blocks.set("B1", paragraph("B1", "one"));
  EXPECT_TRUE(between(sample(), rebuilt).isEmpty());
}

} // namespace

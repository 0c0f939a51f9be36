/*
 * Checks folding a later entry into an earlier one, which is changed in place. For each key the
 * earliest before side is paired with the latest after side, and the pair is dropped when the two
 * are equal. The table tries this on block lists alone; the tests after it cover the entry's own
 * fields and the other lists.
 */
#include "core/history/EntryMerge.h"

#include "tests/core/history/HistoryTesting.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

using Change = ObjectChange<Block>;
using Changes = std::vector<Change>;

// The block id is b whatever key the change has, so the changes under a and c also show that
// merging goes by the change's key and not by the record's id.
Block b(const QString& text) {
  return paragraph("b", text);
}

HistoryEntry entryWith(Changes blocks, double time = 0, const QString& label = "Edit text") {
  HistoryEntry entry;
  entry.label = label;
  entry.time = {time};
  entry.blocks = std::move(blocks);
  return entry;
}

struct MergeCase {
  const char* name;
  Changes earlier;
  Changes later;
  Changes merged;
};

const std::optional<Block> none;

// Only the outer sides count. A change from 0 to 1 followed by X to 2 gives 0 to 2, without
// comparing X with 1. If the earlier list repeats a key, as 0 to 1 and 5 to 6, a later 7 gives a
// single change from 0 to 7. A change from 0 to 1 and back ends as 0 to 0 and disappears.
const MergeCase kMergeCases[] = {
    {"added then changed", {{"b", none, b("1")}}, {{"b", b("1"), b("2")}}, {{"b", none, b("2")}}},
    {"changed back cancels", {{"b", b("0"), b("1")}}, {{"b", b("1"), b("0")}}, {}},
    {"added then removed cancels", {{"b", none, b("1")}}, {{"b", b("1"), none}}, {}},
    {"keys of both, sorted",
     {{"c", b("0"), b("1")}},
     {{"a", b("0"), b("1")}},
     {{"a", b("0"), b("1")}, {"c", b("0"), b("1")}}},
    {"later before side ignored", {{"b", b("0"), b("1")}}, {{"b", b("X"), b("2")}}, {{"b", b("0"), b("2")}}},
    {"later key repeated: last after wins",
     {},
     {{"b", b("0"), b("1")}, {"b", b("1"), b("2")}},
     {{"b", b("0"), b("2")}}},
    {"damaged earlier repeating a key",
     {{"b", b("0"), b("1")}, {"b", b("5"), b("6")}},
     {{"b", b("6"), b("7")}},
     {{"b", b("0"), b("7")}}},
};

void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.name;
}

class EntryMergeCase : public ::testing::TestWithParam<MergeCase> {};

// The lists are compared whole, so the key order and the absence of cancelled keys count too.
TEST_P(EntryMergeCase, CombinesEarliestBeforeWithLatestAfter) {
  HistoryEntry earlier = entryWith(GetParam().earlier);
  mergeLaterEntry(earlier, entryWith(GetParam().later));
  EXPECT_EQ(earlier.blocks, GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryMergeCase, ::testing::ValuesIn(kMergeCases), CaseName());

TEST(EntryMerge, KeepsTheEarlierIdentityAndTakesTheLaterTime) {
  HistoryEntry earlier = entryWith({{"b", b("0"), b("1")}}, 10);
  earlier.activityOperationID = "FIRST";
  earlier.coalescingKey = "edit:t:T";
  earlier.traversedAt = Timestamp{11};
  HistoryEntry later = entryWith({{"b", b("1"), b("0")}}, 4, "Rename workspace");
  later.activityOperationID = "SECOND";
  // Set on the later entry alone, so a merge that copied them would be noticed: the earlier
  // entry's absent values have to stand.
  later.sessionBefore = AppSession{};
  later.writingSelectionBefore = WritingSelection{ContentRef::thought("T"), "b", 1, "b", 1, {}};
  later.blockLocations = {{"x", BlockLocation{"T", 0}, BlockLocation{"T", 1}}};

  mergeLaterEntry(earlier, later);
  EXPECT_EQ(earlier.label, "Edit text");
  EXPECT_EQ(earlier.activityOperationID, "FIRST");
  EXPECT_EQ(earlier.coalescingKey, "edit:t:T");
  EXPECT_EQ(earlier.time, Timestamp{4}) << "the later time, even when it lies before";
  EXPECT_FALSE(earlier.traversedAt.has_value());
  EXPECT_FALSE(earlier.sessionBefore.has_value());
  EXPECT_FALSE(earlier.writingSelectionBefore.has_value());
  EXPECT_TRUE(earlier.blocks.empty());
  // The earlier entry had no location list at all, so the later one's change is merged as if into
  // an empty list.
  EXPECT_EQ(earlier.blockLocations->size(), 1u);
}

TEST(EntryMerge, AllListsCombineAndLocationsBecomePresent) {
  HistoryEntry earlier = entryWith({});
  // Added here and removed by the later entry, so it cancels; the other lists are filled on the
  // later side only.
  earlier.thoughts = {{"t", std::nullopt, thought("t", {})}};
  HistoryEntry later = entryWith({});
  later.thoughts = {{"t", thought("t", {}), std::nullopt}};
  later.trashBlocks = {{"b", std::nullopt, Timestamp{3}}};
  later.connections = {{"c", std::nullopt, Connection{}}};
  later.workspaces = {{"w", std::nullopt, workspace("w")}};

  mergeLaterEntry(earlier, later);
  EXPECT_TRUE(earlier.thoughts.empty());
  EXPECT_EQ(earlier.trashBlocks.size(), 1u);
  EXPECT_EQ(earlier.connections.size(), 1u);
  EXPECT_EQ(earlier.workspaces.size(), 1u);
  // Neither entry had a location list, yet the merged one has an empty list instead of none.
  ASSERT_TRUE(earlier.blockLocations.has_value());
  EXPECT_TRUE(earlier.blockLocations->empty());

  // When everything cancels, the entry itself remains with its label and the later time. Code that
  // keeps merged entries has to ask isEmpty.
  HistoryEntry cancelled = entryWith({{"b", none, b("1")}});
  mergeLaterEntry(cancelled, entryWith({{"b", b("1"), none}}, 9));
  EXPECT_TRUE(cancelled.isEmpty());
  EXPECT_EQ(cancelled.label, "Edit text");
  EXPECT_EQ(cancelled.time, Timestamp{9});
}

} // namespace

/*
 * Checks when changesWriting counts an entry as a change to a given set of content. Small builders
 * each make an entry with one kind of change, and the ChangesCase table pairs such entries with
 * references and the expected answer. Many entries appear in several rows with different
 * references, which shows where the line runs between content that is affected and content that is
 * merely nearby.
 */
#include "core/history/WritingChanges.h"

#include "tests/core/history/HistoryTesting.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

// T and B can wrap the same raw id and still give different references: T("B1") does not match a
// change to block B1.
ContentRef T(const char* id) {
  return ContentRef::thought(id);
}
ContentRef B(const char* id) {
  return ContentRef::block(id);
}

// Starts from an empty entry, so a builder sets only the part under test and the other lists stay
// empty.
HistoryEntry with(auto fill) {
  HistoryEntry entry;
  fill(entry);
  return entry;
}

HistoryEntry blockChange() {
  return with([](HistoryEntry& e) { e.blocks = {{"B1", paragraph("B1", "a"), paragraph("B1", "b")}}; });
}
// A letter retyped in the cell at row 1, column 0 of table B1.
HistoryEntry cellRetyped() {
  return with([](HistoryEntry& e) { e.cells = {{"B1", CellAddress{1, 0}, CellText{"a", {}}, CellText{"ab", {}}}}; });
}
// The move has a thought on either side, T1 at position 0 and T2 at position 3. Both thoughts
// count as changed, and so does the block.
HistoryEntry locationMove() {
  return with([](HistoryEntry& e) { e.blockLocations = {{"B1", BlockLocation{"T1", 0}, BlockLocation{"T2", 3}}}; });
}
// The block list is the same on both sides, so only the title differs. That counts for T1 but not
// for its block B1.
HistoryEntry renamed() {
  return with([](HistoryEntry& e) { e.thoughts = {{"T1", thought("T1", {"B1"}, "a"), thought("T1", {"B1"}, "b")}}; });
}
// B1 keeps its place and B2 is added, yet the table expects the change to count for B1 too: a
// changed list concerns the blocks that stay in it as well.
HistoryEntry grownList() {
  return with([](HistoryEntry& e) { e.thoughts = {{"T1", thought("T1", {"B1"}), thought("T1", {"B1", "B2"})}}; });
}
HistoryEntry createdThought() {
  return with([](HistoryEntry& e) { e.thoughts = {{"T9", std::nullopt, thought("T9", {})}}; });
}
// With existedBefore false the entry has no earlier side and the first flag is ignored. An absent
// flag counts as manual: a new connection without one is a change, a new one with false is not,
// and going from absent to true changes nothing that counts.
HistoryEntry connection(std::optional<bool> before, std::optional<bool> after, bool existedBefore = true) {
  return with([=](HistoryEntry& e) {
    const auto side = [](std::optional<bool> manual) { return Connection{T("T1"), T("T2"), manual}; };
    e.connections = {{"t:T1|t:T2", existedBefore ? std::optional(side(before)) : std::nullopt, side(after)}};
  });
}
// Both sides start as the same canvas with one card for T1 at 0, 0, so whatever the edit does is
// the only difference. The edit is captured by value because the inner lambda takes its own copy.
HistoryEntry workspaceChange(auto change) {
  return with([=](HistoryEntry& e) {
    Workspace before = workspace("W", {card(T("T1"), 0, 0)});
    Workspace after = before;
    change(after);
    e.workspaces = {{"W", before, after}};
  });
}
// The canvas has no cards, so B1 can be found only through the excluded set of the side that was
// removed.
HistoryEntry removedWorkspace() {
  return with([](HistoryEntry& e) {
    Workspace w = workspace("W");
    w.excluded = {B("B1")};
    e.workspaces = {{"W", w, std::nullopt}};
  });
}

struct ChangesCase {
  const char* name;
  HistoryEntry entry;
  QSet<ContentRef> refs;
  bool counts;
};

// One matching reference is enough: with changed cells in B0 and B1 and the set B1 and B9, the
// entry counts although B0 and B9 match nothing. An empty set never matches, whatever the entry
// holds.
const ChangesCase kChangesCases[] = {
    {"block change, its block", blockChange(), {B("B1")}, true},
    {"block change, same raw id as a thought", blockChange(), {T("B1")}, false},
    {"cell retyped, its table", cellRetyped(), {B("B1")}, true},
    {"cell retyped, another block", cellRetyped(), {B("B2")}, false},
    {"cell retyped, same raw id as a thought", cellRetyped(), {T("B1")}, false},
    {"cell retyped among other tables' blocks",
     with([](HistoryEntry& e) {
       e.cells = {{"B0", CellAddress{0, 0}, CellText{"x", {}}, CellText{"y", {}}},
                  {"B1", CellAddress{0, 0}, CellText{"x", {}}, CellText{"y", {}}}};
     }),
     {B("B1"), B("B9")},
     true},
    {"trash date",
     with([](HistoryEntry& e) {
       e.trashBlocks = {{"B1", std::nullopt, Timestamp{1}}};
     }),
     {B("B1")},
     true},
    {"location move, new thought", locationMove(), {T("T2")}, true},
    {"location move, old thought", locationMove(), {T("T1")}, true},
    {"location move, the block", locationMove(), {B("B1")}, true},
    {"rename, the thought", renamed(), {T("T1")}, true},
    {"rename, its block", renamed(), {B("B1")}, false},
    {"list grows, kept block", grownList(), {B("B1")}, true},
    {"created thought with empty list, other block", createdThought(), {B("B1")}, false},
    {"manual connection added", connection(std::nullopt, std::nullopt, false), {T("T2")}, true},
    {"reference connection added", connection(std::nullopt, false, false), {T("T2")}, false},
    {"manual flag absent to true", connection(std::nullopt, true), {T("T1")}, false},
    {"connection turned reference-only", connection(true, false), {T("T1")}, true},
    {"pan and zoom only",
     workspaceChange([](Workspace& w) { w.panX = 9, w.zoom = 2, w.title = "x"; }),
     {T("T1")},
     false},
    {"card moved", workspaceChange([](Workspace& w) { w.cards[0].x = 5; }), {T("T1")}, true},
    {"card moved, other content", workspaceChange([](Workspace& w) { w.cards[0].x = 5; }), {T("T2")}, false},
    {"card added", workspaceChange([](Workspace& w) { w.cards.push_back(card(B("B7"))); }), {B("B7")}, true},
    {"centre changed", workspaceChange([](Workspace& w) { w.center = T("T5"); }), {T("T5")}, true},
    {"declined grows", workspaceChange([](Workspace& w) { w.declined = {T("T6")}; }), {T("T6")}, true},
    {"removed workspace excluding a block", removedWorkspace(), {B("B1")}, true},
    {"empty entry", HistoryEntry{}, {T("T1"), B("B1")}, false},
    {"empty set", blockChange(), {}, false},
};

void PrintTo(const ChangesCase& c, std::ostream* os) {
  *os << c.name;
}

class WritingChangesCase : public ::testing::TestWithParam<ChangesCase> {};

TEST_P(WritingChangesCase, CountsOnlyChangesOfTheGivenContent) {
  EXPECT_EQ(changesWriting(GetParam().entry, GetParam().refs), GetParam().counts);
}

// CaseName turns each character other than a letter or digit into an underscore, and the test
// names must stay distinct after that. Two rows that differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Cases, WritingChangesCase, ::testing::ValuesIn(kChangesCases), CaseName());

} // namespace

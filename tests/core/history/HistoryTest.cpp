/*
 * Checks what History::record does with a new entry: ignore it, append it or merge it into the
 * newest undo entry, and what that means for redo and for the length of the undo stack. Each
 * RecordCase row is played into a fresh History and judged by the number of undo entries left. The
 * separate tests cover the reported result, an edit that cancels itself and the limit of sixty
 * entries.
 */
#include "core/history/History.h"

#include "tests/core/history/HistoryTesting.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

HistoryEntry step(double time, std::optional<QString> key = "k", const QString& text = "x",
                  const QString& label = "Edit") {
  HistoryEntry entry;
  entry.label = label;
  entry.coalescingKey = std::move(key);
  entry.time = {time};
  entry.blocks = {{"b", paragraph("b", "before"), paragraph("b", text)}};
  return entry;
}

struct RecordCase {
  const char* name;
  std::vector<HistoryEntry> recorded;
  std::size_t undoCount;
};

// The gap is measured from the newest time merged in, not from the first: 0, 1.0 and 2.0 end as
// one entry although 2.0 is more than the window away from 0. In the last row "a" at 0.2 cannot
// reach past "b" to the older "a", so three entries stay.
const RecordCase kRecordCases[] = {
    {"within the window", {step(0), step(1.0)}, 1},
    {"exactly the window apart", {step(0), step(1.1)}, 2},
    {"the window slides", {step(0), step(1.0), step(2.0)}, 1},
    {"earlier time merges", {step(10), step(5)}, 1},
    {"no keys never merge", {step(0, std::nullopt), step(0.1, std::nullopt)}, 2},
    {"one key absent", {step(0, std::nullopt), step(0.1)}, 2},
    {"keys differ in case", {step(0, "K"), step(0.1, "k")}, 2},
    {"only the newest entry merges", {step(0, "a"), step(0.1, "b"), step(0.2, "a")}, 3},
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class HistoryRecordCase : public ::testing::TestWithParam<RecordCase> {};

TEST_P(HistoryRecordCase, MergesOnlyWithinTheWindowUnderEqualKeys) {
  History history;
  for (const HistoryEntry& entry : GetParam().recorded) history.record(entry);
  EXPECT_EQ(history.undo.size(), GetParam().undoCount);
  // A merge takes over the later entry's time, even an earlier value: step(10) followed by step(5)
  // leaves 5 on the stack.
  EXPECT_EQ(history.undo.back().time, GetParam().recorded.back().time);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryRecordCase, ::testing::ValuesIn(kRecordCases), CaseName());

TEST(History, RecordReportsWhatItDidAndClearsRedo) {
  History history;
  history.redo.push_back(step(0));
  EXPECT_EQ(history.record(HistoryEntry{}), Recording::ignored);
  EXPECT_EQ(history.redo.size(), 1u) << "an empty entry leaves redo alone";
  EXPECT_TRUE(history.undo.empty());

  EXPECT_EQ(history.record(step(0, "k", "a", "First")), Recording::appended);
  EXPECT_TRUE(history.redo.empty());
  history.redo.push_back(step(0));
  EXPECT_EQ(history.record(step(0.5, "k", "b", "Second")), Recording::merged);
  EXPECT_TRUE(history.redo.empty()) << "a merge clears redo too";
  ASSERT_EQ(history.undo.size(), 1u);
  EXPECT_EQ(history.undo[0].label, "First");
  EXPECT_EQ(history.undo[0].blocks[0].after->text, "b");
}

TEST(History, TypingAndErasingLeavesAnEmptyEntryOnTheStack) {
  History history;
  history.record(step(0, "k", "typed"));
  HistoryEntry erase = step(0.3);
  erase.blocks = {{"b", paragraph("b", "typed"), paragraph("b", "before")}};
  EXPECT_EQ(history.record(erase), Recording::merged);
  ASSERT_EQ(history.undo.size(), 1u);
  // The merge keeps the first "before" side and the last "after" side, which are equal here, so
  // the entry changes nothing and still stays.
  EXPECT_TRUE(history.undo[0].isEmpty());
}

TEST(History, KeepsTheNewestSixtyUndoEntries) {
  History history;
  // Without a key the entries cannot merge, so 61 calls append 61 entries and only number 0 is
  // dropped.
  for (int i = 0; i < 61; ++i) history.record(step(i * 10, std::nullopt, QString::number(i)));
  ASSERT_EQ(history.undo.size(), 60u);
  EXPECT_EQ(history.undo.front().blocks[0].after->text, "1");
  EXPECT_EQ(history.undo.back().blocks[0].after->text, "60");

  // Pushing onto undo directly bypasses the limit, and a single record() trims the whole excess:
  // 70 plus 1 makes 71, so 0 to 10 go and 11 becomes the front.
  History decoded;
  for (int i = 0; i < 70; ++i) decoded.undo.push_back(step(i * 10, std::nullopt, QString::number(i)));
  decoded.record(step(1000, std::nullopt, "new"));
  ASSERT_EQ(decoded.undo.size(), 60u);
  EXPECT_EQ(decoded.undo.front().blocks[0].after->text, "11");
  EXPECT_EQ(decoded.undo.back().blocks[0].after->text, "new");
}

} // namespace

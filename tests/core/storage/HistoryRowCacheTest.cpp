// Undo-scope rows joined from cached entry encodings are byte for byte the
// fresh encoding, across random steps (appended, merged, trimmed at the
// capacity), undos and redos, and only new or changed entries are encoded.

#include "core/storage/HistoryRowCache.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

#include <random>

using namespace velmora;

namespace {

// Steps of typing into blocks of a thought, some with a Return's list
// change, each under its own operation id.
std::vector<HistoryEntry> rowCacheSteps(int count) {
  std::vector<HistoryEntry> steps;
  for (int i = 0; i < count; ++i) {
    HistoryEntry entry;
    entry.activityOperationID = QStringLiteral("OP-%1").arg(i);
    entry.label = QStringLiteral("Typing");
    // Seven block ids take turns, so the same block comes back with new text every seventh step.
    const QString id = QStringLiteral("B-%1").arg(i % 7);
    const Block before = Block::make(id, BlockKind::paragraph, QStringLiteral("text %1").arg(i));
    // The quotes must be escaped in JSON, so a row joined from cached pieces has to hold the
    // escaped form too.
    const Block after = Block::make(id, BlockKind::paragraph, QStringLiteral("text %1 \"more\"").arg(i));
    entry.blocks.push_back({id, before, after});
    // Every third step also carries a larger change: a list of 20 ids before, and the same list
    // with a new id at index 5 after. The new block has no earlier location.
    if (i % 3 == 0) {
      Thought was;
      was.id = QStringLiteral("T");
      for (int b = 0; b < 20; ++b) was.blocks.push_back(QStringLiteral("B-%1").arg(b));
      Thought now = was;
      now.blocks.insert(now.blocks.begin() + 5, QStringLiteral("N-%1").arg(i));
      entry.thoughts.push_back({was.id, was, now});
      entry.blockLocations.emplace();
      entry.blockLocations->push_back({QStringLiteral("N-%1").arg(i), std::nullopt, BlockLocation{was.id, 5}});
    }
    steps.push_back(std::move(entry));
  }
  return steps;
}

TEST(HistoryRowCache, RowsEqualTheFreshEncodingAndEncodeOnlyWhatIsNew) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const std::vector<HistoryEntry> steps = rowCacheSteps(40);
    std::mt19937 random(seed);
    // Both ends are included, so pick(5) has six outcomes: 0 undoes, 1 redoes and the other four
    // record a step.
    auto pick = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
    HistoryRowCache cache;
    History history;
    double time = 0;
    std::size_t step = 0;
    for (int round = 0; round < 160; ++round) {
      SCOPED_TRACE(::testing::Message() << "round " << round);
      const int action = pick(5);
      // With an empty stack the undo or redo falls through to recording, so every round changes
      // the history.
      if (action == 0 && !history.undo.empty()) {
        history.redo.push_back(history.undo.back());
        history.undo.pop_back();
      } else if (action == 1 && !history.redo.empty()) {
        history.undo.push_back(history.redo.back());
        history.redo.pop_back();
      } else {
        // After 40 recorded steps the list starts over, with the time moved on.
        HistoryEntry entry = steps[step++ % steps.size()];
        // Some steps come quickly with one key, so they merge.
        time += pick(2) == 0 ? 0.5 : 5.0;
        entry.time = Timestamp{time};
        entry.coalescingKey = QStringLiteral("typing");
        history.record(std::move(entry));
      }
      // The row is asked for in every round. If rounds were skipped, several entries could be new
      // at once and the limit of one below would not hold.
      const auto row = cache.row(QStringLiteral("scope"), history);
      ASSERT_TRUE(row.has_value());
      ASSERT_EQ(*row, encodeJson(history).value());
      // Zero is allowed too: an undo or redo only moves an entry that has been encoded before.
      EXPECT_LE(cache.lastEncodedEntries(), 1u) << "one step changes at most one entry";
    }
    // Makes sure the stacks really grew, or the comparisons above would have proved little.
    EXPECT_GE(history.undo.size() + history.redo.size(), 10u);
  }
}

TEST(HistoryRowCache, ScopesAreKeptApartAndEmptyStacksAreWritten) {
  HistoryRowCache cache;
  EXPECT_EQ(cache.row(QStringLiteral("a"), History()).value(), QByteArray(R"({"redo":[],"undo":[]})"));
  const std::vector<HistoryEntry> steps = rowCacheSteps(3);
  History one;
  one.undo = {steps[0], steps[1]};
  History other;
  other.redo = {steps[2]};
  EXPECT_EQ(cache.row(QStringLiteral("a"), one).value(), encodeJson(one).value());
  EXPECT_EQ(cache.row(QStringLiteral("b"), other).value(), encodeJson(other).value());
  // The count belongs to the latest call alone: scope "b" has one entry, and the two of scope "a"
  // are not included.
  EXPECT_EQ(cache.lastEncodedEntries(), 1u);
  cache.forget(QStringLiteral("a"));
  EXPECT_EQ(cache.row(QStringLiteral("a"), one).value(), encodeJson(one).value());
  // Both entries of scope "a" are encoded again, although neither has changed since its last row.
  EXPECT_EQ(cache.lastEncodedEntries(), 2u) << "a forgotten scope encodes again";
}

} // namespace

// The quick path told which blocks an edit touched (given the list, or reading
// a list the caller keeps) gives what it gives when it compares every block: random edits of random thoughts of a
// generated library, one keystroke after another, with the touched list exact or wider than the change, on sound
// libraries and on ones with a trashed listed block, a stale location entry or a listed block gone (which the check the
// quick path remembers between keystrokes must notice).

#include "bench/support/LibraryGenerator.h"
#include "core/history/WritingEdit.h"

#include "tests/core/history/HistoryTesting.h"

#include <gtest/gtest.h>

#include <random>

using namespace velmora;
using namespace velmora::testing;

namespace {

constexpr int kHintRounds = 400;

TEST(WritingEditHintProperty, TouchedListGivesTheSameResultAsComparingEveryBlock) {
  const Collection library =
      generateLibrary({.thoughts = 40, .blocks = 600, .workspaces = 2, .firstThoughtBlocks = 60});
  std::mt19937 random(20261212);
  auto pick = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
  std::vector<QString> thoughtIDs;
  for (const auto& [id, value] : library.thoughts)
    if (!value.blocks.empty() && !value.trashed) thoughtIDs.push_back(id);
  ASSERT_FALSE(thoughtIDs.empty());

  int accepted = 0;
  // Keystrokes follow one another in one thought for a while, so the check
  // the quick path remembers is used, and damage between them must undo it.
  Collection carried = library;
  QString current = thoughtIDs.front();
  for (int round = 0; round < kHintRounds; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    if (pick(4) == 0) {
      carried = library;
      current = thoughtIDs[std::size_t(pick(int(thoughtIDs.size()) - 1))];
    }
    Collection start = carried;
    const Thought& thought = *start.thoughts.find(current);
    std::vector<Block> blocks;
    for (const QString& id : thought.blocks) blocks.push_back(*start.blocks.find(id));

    std::vector<std::size_t> touched;
    for (int edits = pick(2); edits > 0; --edits) {
      const std::size_t at = std::size_t(pick(int(blocks.size()) - 1));
      touched.push_back(at);
      switch (pick(5)) {
      case 0: blocks[at].indent += 1; break;
      case 1: {
        TextMark mark{0, 0};
        mark.link = QStringLiteral("velmora://thought/") + thoughtIDs.front();
        blocks[at].marks.push_back(mark);
        break;
      }
      case 2: break; // touched but unchanged
      default: blocks[at].text.append(QChar(u'a' + pick(25))); break;
      }
    }
    // Wider than the change: untouched blocks listed too.
    for (int extra = pick(2); extra > 0; --extra) touched.push_back(std::size_t(pick(int(blocks.size()) - 1)));
    // Damage the quick path must notice whatever it is told.
    const QString& someBlock = thought.blocks[std::size_t(pick(int(thought.blocks.size()) - 1))];
    bool damaged = true;
    switch (pick(11)) {
    case 0: start.trashBlocks.set(someBlock, Timestamp{5}); break;
    case 1: start.blockLocations->set(someBlock, BlockLocation{thought.id, 9999}); break;
    case 2: start.blocks.remove(someBlock); break;
    default: damaged = false; break;
    }

    // The reference: no remembered check, every block compared.
    Collection compared = start;
    compared.listedBlocksCheck = ListedBlocksCheck();
    Collection told = start;
    const ContentRef ref = ContentRef::thought(thought.id);
    const auto byComparing = updateExistingWriting(compared, ref, blocks, "Edit text", std::nullopt, Timestamp{9});
    const auto byTelling = updateExistingWriting(told, ref, blocks, "Edit text", std::nullopt, Timestamp{9}, touched);
    // The caller keeps its list and only the touched blocks are copied.
    Collection kept = start;
    const auto byKeeping = updateExistingWriting(kept, ref, std::span<const Block>(blocks), touched, "Edit text",
                                                 std::nullopt, Timestamp{9});
    ASSERT_EQ(byTelling.has_value(), byComparing.has_value());
    ASSERT_EQ(byKeeping.has_value(), byComparing.has_value());
    if (byComparing) {
      ++accepted;
      EXPECT_EQ(byTelling->blocks, byComparing->blocks);
      EXPECT_EQ(byTelling->blockLocations, byComparing->blockLocations);
      // Each entry gets an operation id of its own; the rest is the same.
      HistoryEntry keptEntry = *byKeeping;
      keptEntry.activityOperationID = byTelling->activityOperationID;
      EXPECT_EQ(keptEntry, *byTelling);
    }
    EXPECT_EQ(told, compared);
    EXPECT_EQ(kept, told);
    // Damage stays out of the next keystroke's library.
    if (!damaged && byTelling) carried = told;
  }
  EXPECT_GT(accepted, kHintRounds / 4) << "most rounds should take the quick path";
}

} // namespace

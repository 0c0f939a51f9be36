// The location index as its readers see it while a long thought is edited:
// after random Returns, removals, reorders, moves between thoughts and
// restores, every listed block is found in its thought at the place the
// lists give, and a block dropped to the trash keeps where it stood.

#include "core/model/LocationIndex.h"
#include "core/model/Availability.h"
#include "core/model/BlockMoves.h"
#include "core/model/ContentReplacement.h"
#include "core/model/Trash.h"

#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Blocks b0 to b299 start in the long thought. The same number then serves as the first unused
// one.
constexpr int kLongThought = 300;
constexpr int kEdits = 400;

// The id comes from the number alone, so a number used twice would overwrite the earlier block.
Block numbered(int n) {
  return Block::make(QStringLiteral("b%1").arg(n), BlockKind::paragraph, QStringLiteral("text"));
}

std::vector<QString> readableIDs(const Collection& library, const QString& thoughtID) {
  std::vector<QString> ids;
  for (const Block& block : content(library, ContentRef::thought(thoughtID))) ids.push_back(block.id);
  return ids;
}

// The ids must be in library.blocks, since the result of find is dereferenced unchecked.
std::vector<Block> blocksOf(const Collection& library, const std::vector<QString>& ids) {
  std::vector<Block> blocks;
  for (const QString& id : ids) blocks.push_back(*library.blocks.find(id));
  return blocks;
}

// Every listed block against its position in the lists; every dropped block
// against where it stood when dropped; each thought's blocks against both.
void expectIndexAnswersTheLists(const Collection& library, const std::map<QString, BlockLocation>& dropped) {
  for (const auto& [thoughtID, thought] : library.thoughts) {
    for (std::size_t i = 0; i < thought.blocks.size(); ++i) {
      const QString& id = thought.blocks[i];
      SCOPED_TRACE(id.toStdString());
      // The entry must name the right thought, but its index is only a starting point: the list
      // may have shifted since it was written. That is why the position is checked through
      // positionNear and the index is not compared with i.
      const BlockLocation* entry = library.blockLocations->find(id);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->thoughtID, thoughtID);
      const BlockOwner owner = blockOwner(library, id);
      ASSERT_NE(owner.thought, nullptr);
      EXPECT_EQ(owner.thought->id, thoughtID);
      EXPECT_TRUE(owner.listed);
      EXPECT_EQ(positionNear(thought.blocks, id, entry->index), std::optional(i));
    }
    // Expected order: the listed blocks as they stand in the list, then the dropped ones by id.
    std::vector<QString> owned = thought.blocks;
    std::vector<QString> unlisted;
    for (const auto& [id, where] : dropped)
      if (where.thoughtID == thoughtID) unlisted.push_back(id);
    std::sort(unlisted.begin(), unlisted.end());
    owned.insert(owned.end(), unlisted.begin(), unlisted.end());
    EXPECT_EQ(ownedBlockIDs(library, thoughtID), owned);
  }
  for (const auto& [id, where] : dropped) {
    SCOPED_TRACE(id.toStdString());
    // A dropped block is in the trash but keeps its entry, with exactly the thought and index it
    // had when it was dropped. Restoring depends on that entry.
    EXPECT_TRUE(library.trashBlocks.contains(id));
    ASSERT_NE(library.blockLocations->find(id), nullptr);
    EXPECT_EQ(*library.blockLocations->find(id), where);
  }
}

TEST(LocationIndex, RandomEditsOfALongThoughtAgreeWithItsList) {
  // A fixed seed gives the same run of edits each time with a given standard library, so a failing
  // edit number can be reached again.
  std::mt19937 random(81);
  // Gives 0 to size - 1. The size must not be zero, because size - 1 would wrap round to the
  // largest value.
  const auto pick = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
  Collection library;
  std::vector<Block> blocks;
  for (int n = 0; n < kLongThought; ++n) blocks.push_back(numbered(n));
  const QString longID = addThought(library, "Long", blocks, Timestamp{1}).rawID;
  const QString otherID = addThought(library, "Other", {numbered(kLongThought)}, Timestamp{1}).rawID;
  // b300 is already the other thought's block, so new blocks start at b301.
  int next = kLongThought + 1;
  std::map<QString, BlockLocation> dropped;

  for (int edit = 0; edit < kEdits; ++edit) {
    SCOPED_TRACE(::testing::Message() << "edit " << edit);
    std::vector<QString> ids = readableIDs(library, longID);
    const Thought& before = *library.thoughts.find(longID);
    // Two of the six cases insert a block, so insertion is twice as likely as any other edit.
    // Cases 2 and 4 skip a source with fewer than two blocks, which keeps both thoughts from
    // running empty and pick from being given zero.
    switch (pick(6)) {
    case 0: // Return: a new block somewhere
    case 1: {
      const Block made = numbered(next++);
      // One more place than there are blocks, so the new block may also go at the very end.
      ids.insert(ids.begin() + std::ptrdiff_t(pick(ids.size() + 1)), made.id);
      library.blocks.set(made.id, made);
      replaceContent(library, ContentRef::thought(longID), blocksOf(library, ids), Timestamp{2});
      break;
    }
    case 2: { // a block deleted, to the trash
      if (ids.size() < 2) break;
      const QString id = ids[pick(ids.size())];
      // The place is taken from the thought's own list and before the replacement, as the block is
      // no longer listed afterwards.
      const auto at = std::find(before.blocks.begin(), before.blocks.end(), id) - before.blocks.begin();
      dropped[id] = BlockLocation{longID, std::int64_t(at)};
      std::erase(ids, id);
      // A different time for each edit, so no two deletions share one.
      replaceContent(library, ContentRef::thought(longID), blocksOf(library, ids), Timestamp{10.0 + edit});
      break;
    }
    case 3: { // a block moved up or down the list
      const std::size_t from = pick(ids.size());
      const QString id = ids[from];
      // The list is one shorter after this, so the next pick again covers its end. The block may
      // land where it was, which makes an edit without change.
      ids.erase(ids.begin() + std::ptrdiff_t(from));
      ids.insert(ids.begin() + std::ptrdiff_t(pick(ids.size() + 1)), id);
      replaceContent(library, ContentRef::thought(longID), blocksOf(library, ids), Timestamp{4});
      break;
    }
    case 4: { // a block moved to the other thought, or back
      // An even choice of direction. The other thought starts with a single block, so nothing
      // moves back until it has gained one.
      const bool back = pick(2) == 0;
      const std::vector<QString> from = back ? readableIDs(library, otherID) : ids;
      if (from.size() < 2) break;
      moveBlocks(library, {from[pick(from.size())]}, back ? otherID : longID, back ? longID : otherID);
      break;
    }
    case 5: { // a dropped block restored to where it stood
      if (dropped.empty()) break;
      auto it = dropped.begin();
      std::advance(it, std::ptrdiff_t(pick(dropped.size())));
      // The restore reads its id through the iterator, so it must come before the erase. After
      // that the block is checked as a listed one.
      restore(library, ContentRef::block(it->first));
      dropped.erase(it);
      break;
    }
    }
    expectIndexAnswersTheLists(library, dropped);
    // An ASSERT in the helper leaves only the helper, so the loop has to stop here itself;
    // otherwise later edits would repeat the same failure.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(LocationIndex, AReturnNearTheTopOfALongThoughtWritesOneEntry) {
  Collection library;
  std::vector<Block> blocks;
  for (int n = 0; n < kLongThought; ++n) blocks.push_back(numbered(n));
  const QString id = addThought(library, "Long", blocks, Timestamp{1}).rawID;
  // A copy from before the edit, to compare the two indexes entry by entry.
  const Collection before = library;

  // The new block goes in at index 1, which moves 299 blocks down by one.
  blocks.insert(blocks.begin() + 1, numbered(kLongThought));
  ASSERT_TRUE(replaceContent(library, ContentRef::thought(id), blocks, Timestamp{2}));

  int written = 0;
  // One callback serves all three kinds of difference, so it takes whatever arguments follow the
  // id.
  const auto count = [&](const QString&, const auto&...) { ++written; };
  Collection::Locations::diff(*before.blockLocations, *library.blockLocations, count, count, count);
  EXPECT_EQ(written, 1) << "only the new block's entry";
  EXPECT_EQ(library.blockLocations->find(blocks[1].id)->index, 1);
  // The last block now stands at 300, while its entry still says 299. Searching outward from 299
  // finds it one step on, which is why the moved blocks need no new entries.
  EXPECT_EQ(positionNear(library.thoughts.find(id)->blocks, blocks.back().id, kLongThought - 1),
            std::optional(std::size_t(kLongThought)));
}

TEST(LocationIndex, PositionNearLooksOutwardFromTheHint) {
  const std::vector<QString> list = ids({"a", "b", "c", "d", "e"});
  struct Case {
    const char* id;
    std::int64_t hint;
    std::optional<std::size_t> expected;
  };
  // Hints outside the list still work: -3 finds "e" at 4 and 99 finds "d" at 3. An id that is not
  // listed gives no position whatever the hint.
  const Case cases[] = {{"c", 2, 2}, {"c", 0, 2}, {"a", 4, 0}, {"e", -3, 4}, {"d", 99, 3}, {"x", 2, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " from " << c.hint);
    EXPECT_EQ(positionNear(list, QString::fromLatin1(c.id), c.hint), c.expected);
  }
  EXPECT_EQ(positionNear({}, QStringLiteral("a"), 0), std::nullopt);
}

} // namespace

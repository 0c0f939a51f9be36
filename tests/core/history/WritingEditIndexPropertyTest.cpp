// The location index keeps an entry's position as a hint (written when its
// block joins a thought, not when blocks before it come or go), and the quick
// path checks only that every block of the owning thought has an entry naming
// that thought. This test shows that changes no answer: beside the library it
// keeps an exact index (every listed block at exactly its place, a dropped
// block where it stood), and after each of many random edits (Returns,
// deletions, moves within and between thoughts, restores, typing) it checks
// that the readers (owner, availability, position) and the quick path,
// written out here plainly over the exact index, answer alike.

#include "core/history/WritingEdit.h"
#include "core/model/Availability.h"
#include "core/model/BlockMoves.h"
#include "core/model/ContentReplacement.h"
#include "core/model/LocationIndex.h"
#include "core/model/TaskMetadata.h"
#include "core/model/Trash.h"

#include "tests/core/history/HistoryTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace velmora;
using namespace velmora::testing;

// Named: the test files of a folder are compiled together.
namespace writing_edit_index_property {

constexpr int kBlocks = 120;
constexpr int kRounds = 600;
constexpr QStringView kThoughtLink = u"velmora://thought/";
const Timestamp kNow{5000};

// Every listed block at its exact place; a dropped block where it stood.
using ExactIndex = std::map<QString, BlockLocation>;

ExactIndex exactIndex(const Collection& library, const std::map<QString, BlockLocation>& dropped) {
  ExactIndex index = dropped;
  for (const auto& [id, thought] : library.thoughts)
    for (std::size_t i = 0; i < thought.blocks.size(); ++i)
      index[thought.blocks[i]] = BlockLocation{id, std::int64_t(i)};
  return index;
}

// The readers, answered from the exact index.
const Thought* exactOwner(const Collection& library, const ExactIndex& index, const QString& blockID) {
  const auto found = index.find(blockID);
  return found == index.end() ? nullptr : library.thoughts.find(found->second.thoughtID);
}

bool exactlyAvailable(const Collection& library, const ExactIndex& index, const ContentRef& ref) {
  if (ref.isThought()) {
    const Thought* thought = library.thoughts.find(ref.rawID);
    return thought && !thought->trashed;
  }
  const Block* block = library.blocks.find(ref.rawID);
  if (!block || library.trashBlocks.contains(ref.rawID)) return false;
  if (block->task && block->task->standalone) return true;
  const Thought* owner = exactOwner(library, index, ref.rawID);
  return owner && !owner->trashed;
}

std::set<QString> thoughtLinks(const Block& block) {
  std::set<QString> links;
  const auto add = [&](const std::vector<TextMark>& marks) {
    for (const TextMark& mark : marks) {
      const std::optional<QString> address = mark.link          ? mark.link
                                             : mark.linkMention ? std::optional(mark.linkMention->url)
                                                                : std::nullopt;
      if (address && address->startsWith(kThoughtLink)) links.insert(*address);
    }
  };
  add(block.marks);
  if (block.cellMarks)
    for (const auto& row : *block.cellMarks)
      for (const auto& cell : row) add(cell);
  return links;
}

using Changes = std::map<QString, std::pair<Block, Block>>;

// The quick path step by step over the exact index: nothing, or the changed
// blocks (stored record, new record).
std::optional<Changes> exactQuickPath(const Collection& library, const ExactIndex& index, const ContentRef& ref,
                                      const std::vector<Block>& given) {
  if (!exactlyAvailable(library, index, ref) || given.empty()) return std::nullopt;
  std::vector<QString> stored;
  if (ref.isBlock())
    stored = {ref.rawID};
  else if (const Thought* thought = library.thoughts.find(ref.rawID))
    stored = thought->blocks;
  if (stored.size() != given.size()) return std::nullopt;
  for (std::size_t i = 0; i < stored.size(); ++i)
    if (stored[i] != given[i].id) return std::nullopt;
  const Thought* owner = ref.isThought() ? library.thoughts.find(ref.rawID) : exactOwner(library, index, ref.rawID);
  if (owner)
    for (std::size_t i = 0; i < owner->blocks.size(); ++i) {
      const auto entry = index.find(owner->blocks[i]);
      if (entry == index.end() || entry->second != BlockLocation{owner->id, std::int64_t(i)}) return std::nullopt;
    }
  Changes changes;
  for (const Block& block : given) {
    const Block* record = library.blocks.find(block.id);
    if (!record || library.trashBlocks.contains(block.id)) return std::nullopt;
    const Block prepared = preservingTaskMetadata(block, record, kNow, false);
    if (record->kind != prepared.kind || record->indent != prepared.indent) return std::nullopt;
    if (record->task.has_value() != prepared.task.has_value() ||
        (record->task && record->task->standalone != prepared.task->standalone))
      return std::nullopt;
    if (*record == prepared) continue;
    if (thoughtLinks(*record) != thoughtLinks(prepared)) return std::nullopt;
    changes.emplace(block.id, std::pair(*record, prepared));
  }
  return changes;
}

std::optional<Changes> changesOf(const std::optional<HistoryEntry>& entry) {
  if (!entry) return std::nullopt;
  Changes changes;
  for (const ObjectChange<Block>& change : entry->blocks) {
    if (!change.before || !change.after) return Changes{{QStringLiteral("<not a change of a record>"), {}}};
    changes.emplace(change.key, std::pair(*change.before, *change.after));
  }
  return changes;
}

Block numbered(int n) {
  return Block::make(QStringLiteral("b%1").arg(n), BlockKind::paragraph, QStringLiteral("text %1").arg(n));
}

std::vector<Block> recordsOf(const Collection& library, const std::vector<QString>& ids) {
  std::vector<Block> blocks;
  for (const QString& id : ids) blocks.push_back(*library.blocks.find(id));
  return blocks;
}

TEST(WritingEditIndexProperty, TheHintedIndexAnswersAsAnExactOne) {
  std::mt19937 random(1105);
  const auto pick = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
  Collection library;
  std::vector<Block> blocks;
  for (int n = 0; n < kBlocks; ++n) blocks.push_back(numbered(n));
  const QString longID = addThought(library, "Long", blocks, Timestamp{1}).rawID;
  const QString otherID = addThought(library, "Other", {numbered(kBlocks), numbered(kBlocks + 1)}, Timestamp{1}).rawID;
  int next = kBlocks + 2;
  std::map<QString, BlockLocation> dropped;
  int accepted = 0;
  int refused = 0;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    std::vector<QString> ids = library.thoughts.find(longID)->blocks;

    // A structural edit now and then, as the editor makes them.
    switch (pick(8)) {
    case 0: { // Return: a new block somewhere
      const Block made = numbered(next++);
      ids.insert(ids.begin() + std::ptrdiff_t(pick(ids.size() + 1)), made.id);
      library.blocks.set(made.id, made);
      replaceContent(library, ContentRef::thought(longID), recordsOf(library, ids), Timestamp{10.0 + round});
      break;
    }
    case 1: { // a block deleted, to the trash
      if (ids.size() < 2) break;
      const std::size_t at = pick(ids.size());
      dropped[ids[at]] = BlockLocation{longID, std::int64_t(at)};
      ids.erase(ids.begin() + std::ptrdiff_t(at));
      replaceContent(library, ContentRef::thought(longID), recordsOf(library, ids), Timestamp{10.0 + round});
      break;
    }
    case 2: { // a block moved within the thought
      const std::size_t from = pick(ids.size());
      const QString id = ids[from];
      ids.erase(ids.begin() + std::ptrdiff_t(from));
      ids.insert(ids.begin() + std::ptrdiff_t(pick(ids.size() + 1)), id);
      replaceContent(library, ContentRef::thought(longID), recordsOf(library, ids), Timestamp{10.0 + round});
      break;
    }
    case 3: { // a block moved to the other thought, or back
      const bool back = pick(2) == 0;
      const std::vector<QString> from = library.thoughts.find(back ? otherID : longID)->blocks;
      if (from.size() < 2) break;
      moveBlocks(library, {from[pick(from.size())]}, back ? otherID : longID, back ? longID : otherID);
      break;
    }
    case 4: { // a dropped block restored
      if (dropped.empty()) break;
      auto it = dropped.begin();
      std::advance(it, std::ptrdiff_t(pick(dropped.size())));
      restore(library, ContentRef::block(it->first));
      dropped.erase(it);
      break;
    }
    default: break;
    }
    const ExactIndex index = exactIndex(library, dropped);

    // The readers: owner, availability and position, for every block there is.
    for (const auto& [id, exact] : index) {
      SCOPED_TRACE(id.toStdString());
      const Thought* owner = source(library, ContentRef::block(id));
      ASSERT_NE(owner, nullptr);
      EXPECT_EQ(owner->id, exact.thoughtID);
      EXPECT_EQ(isAvailable(library, ContentRef::block(id)), exactlyAvailable(library, index, ContentRef::block(id)));
      if (!dropped.contains(id)) {
        const BlockLocation* hint = library.blockLocations->find(id);
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(positionNear(owner->blocks, id, hint->index), std::optional(std::size_t(exact.index)));
      }
    }

    // A keystroke or another edit of the long thought, the other one, one
    // block shown on its own or a dropped block, through the quick path.
    ContentRef ref = ContentRef::thought(pick(4) == 0 ? otherID : longID);
    if (pick(4) == 0) ref = ContentRef::block(library.thoughts.find(ref.rawID)->blocks.front());
    if (pick(10) == 0 && !dropped.empty()) ref = ContentRef::block(dropped.begin()->first);
    std::vector<Block> given = ref.isBlock() ? std::vector<Block>{*library.blocks.find(ref.rawID)}
                                             : recordsOf(library, library.thoughts.find(ref.rawID)->blocks);
    const std::size_t at = pick(given.size());
    std::vector<std::size_t> touched{at};
    switch (pick(8)) {
    case 0: given[at].kind = BlockKind::heading2; break;
    case 1: given[at].indent += 1; break;
    case 2: {
      TextMark mark{0, 1};
      mark.link = kThoughtLink.toString() + otherID;
      given[at].marks.push_back(mark);
      break;
    }
    case 3: {
      TextMark mark{0, 1};
      mark.link = QStringLiteral("https://example.org");
      given[at].marks.push_back(mark);
      break;
    }
    case 4:
      if (given.size() > 1) std::swap(given.front(), given.back());
      touched = {0, given.size() - 1};
      break;
    default: given[at].text += QStringLiteral("x"); break;
    }

    const std::optional<Changes> expected = exactQuickPath(library, index, ref, given);
    Collection listed = library;
    const std::optional<HistoryEntry> whole =
        updateExistingWriting(listed, ref, given, QStringLiteral("Edit text"), std::nullopt, kNow);
    Collection kept = library;
    const std::optional<HistoryEntry> hinted = updateExistingWriting(kept, ref, std::span<const Block>(given), touched,
                                                                     QStringLiteral("Edit text"), std::nullopt, kNow);
    ASSERT_EQ(changesOf(whole), expected);
    ASSERT_EQ(changesOf(hinted), expected);
    if (!expected) {
      ++refused;
      ASSERT_EQ(listed, library);
      continue;
    }
    ++accepted;
    for (const auto& [id, change] : *expected) EXPECT_EQ(*listed.blocks.find(id), change.second);
    library = std::move(listed);
  }
  // Both outcomes were met often.
  EXPECT_GT(accepted, kRounds / 5);
  EXPECT_GT(refused, kRounds / 5);
}

} // namespace writing_edit_index_property

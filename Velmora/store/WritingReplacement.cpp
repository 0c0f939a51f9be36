// Replacing edited writing when the quick path does not take the edit.
#include "Velmora/store/WritingReplacement.h"

#include "Velmora/store/AppStore.h"

#include "core/history/EntryComputation.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <QSet>

#include <algorithm>

namespace velmora {

// Works in one of two ways. A standalone task has its own content replaced directly. For other
// blocks the owning thought's full list is rebuilt around the edited group and handed to
// replaceContent as the thought's new content. The refusals above each replaceContent call come
// before anything is written to the library.
bool replaceBlockGroup(Collection& library, const QString& blockID, const std::vector<Block>& previous,
                       std::vector<Block> blocks, Timestamp now) {
  const ContentRef ref = ContentRef::block(blockID);
  const auto holdsBlock = [&](const std::vector<Block>& list) {
    return std::ranges::any_of(list, [&](const Block& block) { return block.id == blockID; });
  };

  const Block* referenced = library.blocks.find(blockID);
  if (referenced && referenced->task && referenced->task->standalone) {
    if (!holdsBlock(blocks)) return false;
    // The new ids are noted before blocks is moved into replaceContent; afterwards the vector can
    // no longer be relied on.
    QSet<QString> kept;
    for (const Block& block : blocks) kept.insert(block.id);
    if (!replaceContent(library, ref, std::move(blocks), now)) return false;
    // Only blocks that were shown before and are missing now get a trash date, and only once the
    // replacement was accepted.
    for (const Block& block : previous)
      if (!kept.contains(block.id)) library.trashBlocks.set(block.id, now);
    return true;
  }

  const Thought* owner = source(library, ref);
  if (!owner) return false;
  const std::vector<QString>& listed = owner->blocks;
  const auto position = std::ranges::find(listed, blockID);
  if (position == listed.end()) return false;

  QSet<QString> group;
  for (const Block& block : previous) group.insert(block.id);
  // Where the block stood among the ids that stay: group blocks listed
  // before it no longer count.
  std::vector<QString> ids;
  // Example: the thought lists a, b, c, d, the edited block is c and the group was b, c. On
  // reaching c only a has been kept, so insertAt is 1. The remaining ids are a, d, and new blocks
  // b, c, e give a, b, c, e, d.
  qsizetype insertAt = 0;
  for (auto it = listed.begin(); it != listed.end(); ++it) {
    if (it == position) insertAt = static_cast<qsizetype>(ids.size());
    if (!group.contains(*it)) ids.push_back(*it);
  }
  insertAt = std::min<qsizetype>(insertAt, static_cast<qsizetype>(ids.size()));
  std::vector<QString> added;
  for (const Block& block : blocks) added.push_back(block.id);
  ids.insert(ids.begin() + insertAt, added.begin(), added.end());

  std::vector<Block> content;
  content.reserve(ids.size());
  for (const QString& id : ids) {
    // The edited version is looked up first, so it wins over the stored record of the same id. An
    // id that has neither an edit nor an untrashed record is left out of the content.
    const auto edited = std::ranges::find(blocks, id, &Block::id);
    if (edited != blocks.end()) {
      content.push_back(*edited);
    } else if (const Block* stored = library.blocks.find(id); stored && !library.trashBlocks.find(id)) {
      // A trashed block stays listed and trashed: handing it back would
      // take it out of the Trash.
      content.push_back(*stored);
    }
  }
  return replaceContent(library, ContentRef::thought(owner->id), std::move(content), now);
}

// All work happens on a copy of the archive, and the history entry is computed from the live
// library and that copy. Returning early therefore leaves the store as it was.
bool replaceEditedWriting(AppStore& store, const ContentRef& ref, const std::vector<Block>& previous,
                          std::vector<Block> blocks, const QString& label, const std::optional<QString>& coalescing,
                          const WritingEditSelections& selections) {
  if (store.readOnly()) return false;
  const Timestamp now = store.clock().now();
  Archive next = store.archive();
  // Two or more previous blocks under a block reference mean the editor held a group. With one
  // previous block, or a thought reference, the content is replaced directly.
  const bool changed = ref.isBlock() && previous.size() >= 2
                           ? replaceBlockGroup(next.collection, ref.rawID, previous, std::move(blocks), now)
                           : replaceContent(next.collection, ref, std::move(blocks), now);
  if (!changed) return false;
  // Runs before the entry is computed, so whatever it changes in the copy becomes part of the same
  // undo step.
  store.neighbours().contentOperations().reconcileChangedSuggestedCards(store.archive().collection, next.collection);
  HistoryEntry entry = historyEntryBetween(store.archive().collection, next.collection, label,
                                           visitCoalescingKey(store, coalescing), now);
  entry.writingSelectionBefore = selections.before;
  entry.writingSelectionAfter = selections.after;
  store.transactions().commit(std::move(next), entry);
  return true;
}

// The time and the coalescing key are parameters because both come from the store, which this
// function must not touch when run on a worker.
std::optional<PreparedWriting> prepareWriting(const Collection& before, std::int64_t revision,
                                              const ContentRef& thought, std::vector<Block> blocks,
                                              const QString& label, const std::optional<QString>& coalescing,
                                              Timestamp now) {
  Collection after = before;
  // Block references are refused here, so the group rule never applies to a prepared replacement.
  if (!thought.isThought() || !replaceContent(after, thought, std::move(blocks), now)) return std::nullopt;
  HistoryEntry entry = historyEntryBetween(before, after, label, coalescing, now);
  return PreparedWriting{revision, std::move(after), std::move(entry)};
}

bool commitPreparedWriting(AppStore& store, PreparedWriting prepared, const WritingEditSelections& selections) {
  // The revision must match because prepared.after is a whole library: committing it over a newer
  // one would discard the changes made since, and the entry would describe the wrong starting
  // point.
  if (store.readOnly() || store.revisions().collection != prepared.revision) return false;
  store.neighbours().contentOperations().reconcileChangedSuggestedCards(store.archive().collection, prepared.after);
  // Starts from the current archive and swaps in only the collection, so session and history
  // changes made during the preparation are kept.
  Archive next = store.archive();
  next.collection = std::move(prepared.after);
  prepared.entry.writingSelectionBefore = selections.before;
  prepared.entry.writingSelectionAfter = selections.after;
  store.transactions().commit(std::move(next), prepared.entry);
  return true;
}

} // namespace velmora

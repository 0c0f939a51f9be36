/*
 * Applies an editor's changed blocks to a copy of the archive and commits that copy with its
 * history entry. The two overloads differ in how they hand the blocks over; one shared helper
 * finishes both. A refused edit discards the copy, so the store stays as it was.
 */
#include "Velmora/store/WritingEdits.h"

#include "Velmora/store/AppStore.h"

#include "core/history/WritingEdit.h"

namespace velmora {

std::optional<QString> visitCoalescingKey(const AppStore& store, const std::optional<QString>& coalescing) {
  const Transactions& transactions = store.transactions();
  if (!coalescing || transactions.nextHistoryKey(false) == undoScopes::lifecycle) return std::nullopt;
  // The key "typing" in editing session s1 becomes "typing:s1".
  return *coalescing + QLatin1Char(':') + transactions.editingSessionID();
}

namespace {

// Commits what the quick path gave; false when it refused.
bool commitWritingEdit(AppStore& store, Archive next, std::optional<HistoryEntry> entry,
                       const WritingEditSelections& selections) {
  if (!entry) return false;
  // Nothing differed, so the copy is dropped. The answer is still true, because false would tell
  // the editor to replace the content itself.
  if (entry->isEmpty()) return true;
  entry->writingSelectionBefore = selections.before;
  entry->writingSelectionAfter = selections.after;
  // Noted ahead of the commit, so it is already known when the new archive arrives.
  store.noteKnownWritingChange();
  store.transactions().commit(std::move(next), *entry);
  return true;
}

} // namespace

bool editExistingWriting(AppStore& store, const ContentRef& ref, std::vector<Block> blocks, const QString& label,
                         const std::optional<QString>& coalescing, const WritingEditSelections& selections,
                         const std::optional<std::vector<std::size_t>>& touched) {
  if (store.readOnly()) return false;
  Archive next = store.archive();
  std::optional<HistoryEntry> entry =
      updateExistingWriting(next.collection, ref, std::move(blocks), label, visitCoalescingKey(store, coalescing),
                            store.clock().now(), touched);
  return commitWritingEdit(store, std::move(next), std::move(entry), selections);
}

bool editExistingWriting(AppStore& store, const ContentRef& ref, std::span<const Block> blocks,
                         const std::vector<std::size_t>& touched, const QString& label,
                         const std::optional<QString>& coalescing, const WritingEditSelections& selections,
                         const std::optional<TypedCell>& typed) {
  if (store.readOnly()) return false;
  Archive next = store.archive();
  // The blocks are only viewed for the length of this call and stay with the editor, whereas the
  // overload above takes them over.
  std::optional<HistoryEntry> entry = updateExistingWriting(
      next.collection, ref, blocks, touched, label, visitCoalescingKey(store, coalescing), store.clock().now(), typed);
  return commitWritingEdit(store, std::move(next), std::move(entry), selections);
}

} // namespace velmora

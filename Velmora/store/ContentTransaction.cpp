/*
 * Applies a change to a copy of the archive, turns the difference into one history entry and
 * commits both together; leaving early discards the copy, so a refused or empty change leaves the
 * stored archive as it was.
 */
#include "Velmora/store/ContentTransaction.h"

#include "Velmora/store/AppStore.h"

#include "core/history/EntryComputation.h"

namespace velmora {

std::optional<HistoryEntry> commitContentChange(AppStore& store, const ContentTransaction& transaction,
                                                const std::function<void(Collection&)>& change) {
  if (store.readOnly()) return std::nullopt;
  Archive next = store.archive();
  change(next.collection);
  // Runs before the entry is computed, so the cards it alters are undone in the same step.
  if (transaction.reconcileSuggestions)
    store.neighbours().contentOperations().reconcileChangedSuggestedCards(store.archive().collection, next.collection);

  std::optional<QString> key = transaction.coalescingKey;
  if (key && store.transactions().nextHistoryKey(false) == undoScopes::lifecycle) key.reset();
  HistoryEntry entry =
      historyEntryBetween(store.archive().collection, next.collection, transaction.label, key, store.clock().now());
  if (entry.isEmpty()) return std::nullopt;

  if (transaction.changesWriting) store.noteKnownWritingChange();
  store.transactions().commit(std::move(next), entry, transaction.scope);
  return entry;
}

} // namespace velmora

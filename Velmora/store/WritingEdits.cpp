#include "Velmora/store/WritingEdits.h"

#include "Velmora/store/AppStore.h"

#include "core/model/WritingEdit.h"

namespace velmora {

bool editExistingWriting(AppStore& store, const ContentRef& ref, std::vector<Block> blocks, const QString& label,
                         const std::optional<QString>& coalescing) {
  if (store.readOnly()) return false;
  Transactions& transactions = store.transactions();
  std::optional<QString> key;
  if (coalescing && transactions.nextHistoryKey(false) != undoScopes::lifecycle)
    key = *coalescing + QLatin1Char(':') + transactions.editingSessionID();

  Archive next = store.archive();
  std::optional<HistoryEntry> entry =
      updateExistingWriting(next.collection, ref, std::move(blocks), label, key, store.clock().now());
  if (!entry) return false;
  if (entry->isEmpty()) return true;
  store.noteKnownWritingChange();
  transactions.commit(std::move(next), *entry);
  return true;
}

} // namespace velmora

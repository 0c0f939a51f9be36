/*
 * Translates between the saved fold record, which is keyed by writing, and the set of folded
 * toggles an editor works with. Reading and saving both filter ids through toggleIDs, so a saved
 * id whose block is no longer a toggle is passed over.
 */
#include "Velmora/store/FoldedBlocks.h"

#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

namespace velmora {

namespace {

QSet<QString> toggleIDs(const AppStore& store, const ContentRef& ref) {
  QSet<QString> toggles;
  for (const Block& block : content(store.archive().collection, ref))
    if (block.kind == BlockKind::toggle) toggles.insert(block.id);
  return toggles;
}

} // namespace

QSet<QString> foldedBlocks(const AppStore& store, const ContentRef& ref) {
  const auto& folded = store.viewports().presentation().foldedBlocks;
  QSet<QString> result;
  if (!folded) return result;
  const std::set<QString>* ids = folded->find(ref.id());
  if (!ids || ids->empty()) return result;
  const QSet<QString> toggles = toggleIDs(store, ref);
  for (const QString& id : *ids)
    if (toggles.contains(id)) result.insert(id);
  return result;
}

void rememberEditorFolds(AppStore& store, const QSet<QString>& ids, const ContentRef& ref) {
  if (store.readOnly() || !isAvailable(store.archive().collection, ref)) return;
  const QSet<QString> toggles = toggleIDs(store, ref);
  std::set<QString> folded;
  for (const QString& id : ids)
    if (toggles.contains(id)) folded.insert(id);
  auto& saved = store.viewports().presentation().foldedBlocks;
  const QString key = ref.id();
  const std::set<QString>* current = saved ? saved->find(key) : nullptr;
  // No entry counts as no folds: an editor reporting an empty set for a writing without an entry
  // stops here, before a record is created or a save scheduled.
  if (current ? *current == folded : folded.empty()) return;
  if (!saved) saved.emplace();
  if (folded.empty())
    saved->remove(key);
  else
    saved->set(key, std::move(folded));
  // Removing the last writing's entry drops the whole record too, so an empty one is not saved.
  if (saved->empty()) saved.reset();
  store.saving().schedule();
}

} // namespace velmora

#include "Velmora/store/FoldedBlocks.h"

#include "Velmora/store/AppStore.h"

namespace velmora {

QSet<QString> foldedBlocks(const AppStore& store, const ContentRef& ref) {
  const auto& folded = store.viewports().presentation().foldedBlocks;
  QSet<QString> result;
  if (!folded) return result;
  if (const std::set<QString>* ids = folded->find(ref.id()))
    for (const QString& id : *ids) result.insert(id);
  return result;
}

} // namespace velmora

/*
 * Finds the notifier among the store's direct children or creates it there, making the store its
 * owner.
 */
#include "Velmora/store/WritingAssetNotifier.h"

#include "Velmora/store/AppStore.h"

namespace velmora {

WritingAssetNotifier& WritingAssetNotifier::of(AppStore& store) {
  if (auto* existing = store.findChild<WritingAssetNotifier*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new WritingAssetNotifier(&store);
}

} // namespace velmora

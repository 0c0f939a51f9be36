// Creating a thought outside the canvas.
#include "Velmora/store/NewThought.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/StoreAccess.h"

#include "core/history/EntryComputation.h"
#include "core/model/ContentReplacement.h"

namespace velmora {

void newThought(AppStore& store, OpeningContext& context, bool onCanvas, std::optional<QPointF>) {
  if (store.readOnly() || onCanvas) return;

  NavigationLocation left = navigationLocation(store);
  if (context.ensureCanLeave && !context.ensureCanLeave()) return;
  {
    Archive next = store.archive();
    next.session.workspaceID.reset();
    store.setArchive(std::move(next));
  }
  // Only the leave question can make the library read-only meanwhile; then
  // nothing was made and nothing is opened or recorded.
  if (store.readOnly()) return;

  const Collection before = store.archive().collection;
  const std::int64_t beforeRevision = store.collectionRevision();
  const Timestamp now = store.clock().now();
  Archive next = store.archive();
  const ContentRef created = addThought(next.collection, QString(), {newEmptyParagraph()}, now);
  store.setArchive(std::move(next));
  StoreAccess::neighbours(store).contentOperations().reconcileSuggestions(store);
  const HistoryEntry entry =
      historyEntryBetween(before, store.archive().collection, QStringLiteral("New thought"), std::nullopt, now);
  store.recordTransaction(entry, beforeRevision);

  recordNavigation(store, context.navigation, std::move(left));
  open(store, context, created, OpenRequest{false, false, EditorFocusIntent::editing});
  store.renewEditorFocusToken();
}

} // namespace velmora

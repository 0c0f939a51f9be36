// Creating a thought outside the canvas.
#include "Velmora/store/NewThought.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"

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

  const Timestamp now = store.clock().now();
  Archive next = store.archive();
  const ContentRef created = addThought(next.collection, QString(), {newEmptyParagraph()}, now);
  store.neighbours().contentOperations().reconcileSuggestedCards(next.collection);
  const HistoryEntry entry =
      historyEntryBetween(store.archive().collection, next.collection, QStringLiteral("New thought"), std::nullopt, now);
  store.transactions().commit(std::move(next), entry);

  recordNavigation(store, context.navigation, std::move(left));
  open(store, context, created, OpenRequest{false, false, EditorFocusIntent::editing});
  store.renewEditorFocusToken();
}

} // namespace velmora

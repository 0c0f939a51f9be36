// Creating a thought, outside the canvas or on it.
#include "Velmora/store/NewThought.h"

#include "Velmora/canvas/CanvasLayout.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/CanvasCards.h"
#include "Velmora/store/NavigationHistory.h"

#include "core/history/EntryComputation.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <cmath>

namespace velmora {

namespace {

// Where the new thought's card goes on the open workspace.
QPointF creationPoint(const AppStore& store, const Workspace& workspace, std::optional<QPointF> at) {
  const MeasuredCards measured = measuredCanvasCards(store, workspace.id);
  const QPointF preferred =
      at && std::isfinite(at->x()) && std::isfinite(at->y()) ? *at : viewCentre(workspace, store.viewports());
  std::vector<Card> cards;
  for (const Card& card : workspace.cards)
    if (isAvailable(store.archive().collection, card.ref)) cards.push_back(card);
  return CanvasLayout::creationPosition(preferred, CanvasLayout::displayed(std::move(cards), measured), measured);
}

} // namespace

void prepareWritingCreation(AppStore& store) {
  store.updateInterface([](InterfaceState& ui) {
    ui.editorFocusIntent = EditorFocusIntent::editing;
    ui.editorReadingTarget.reset();
  });
}

namespace {

// Makes the thought, on the workspace's canvas when one is given, and opens it.
void makeThought(AppStore& store, OpeningContext& context, std::optional<Workspace> workspace,
                 std::optional<QPointF> at, NavigationLocation left) {
  std::optional<QPointF> position;
  if (workspace) {
    position = creationPoint(store, *workspace, at);
    store.neighbours().contentOperations().endCanvasEditing(store);
  }
  // Only the leave question can make the library read-only meanwhile; then
  // nothing was made and nothing is opened or recorded.
  if (store.readOnly()) return;

  const Timestamp now = store.clock().now();
  Archive next = store.archive();
  const ContentRef created = addThought(next.collection, QString(), {newEmptyParagraph()}, now);
  if (workspace) {
    if (const Workspace* stored = next.collection.workspaces.find(workspace->id)) {
      Workspace placed = *stored;
      Card card;
      card.ref = created;
      card.x = position->x();
      card.y = position->y();
      card.kept = true;
      card.manuallyPlaced = true;
      placed.cards.push_back(std::move(card));
      placed.curated = true;
      next.collection.workspaces.set(workspace->id, std::move(placed));
    }
  }
  store.neighbours().contentOperations().reconcileChangedSuggestedCards(store.archive().collection, next.collection);
  const HistoryEntry entry = historyEntryBetween(store.archive().collection, next.collection,
                                                 QStringLiteral("New thought"), std::nullopt, now);
  store.transactions().commit(std::move(next), entry);

  recordNavigation(store, context.navigation, std::move(left));
  if (workspace) {
    open(store, context, created, OpenRequest{true, false, EditorFocusIntent::editing});
    store.neighbours().contentOperations().beginWritingCreation(store, created);
    return;
  }
  open(store, context, created, OpenRequest{false, false, EditorFocusIntent::editing});
  store.renewEditorFocusToken();
}

} // namespace

void newThought(AppStore& store, OpeningContext& context, bool onCanvas, std::optional<QPointF> at) {
  if (store.readOnly()) return;

  NavigationLocation left = navigationLocation(store);
  if (onCanvas) {
    const InterfaceState& ui = store.interface();
    if (ui.showSettings) return;
    std::optional<Workspace> workspace = store.workspace();
    if (!store.archive().session.onCanvas || !workspace || ui.browserDestination || ui.browsingTasks) return;
    makeThought(store, context, std::move(workspace), at, std::move(left));
    return;
  }
  // The context is the caller's for this call only: the answer keeps a copy.
  whenMayLeave(store, context, std::move(left), [&store, context](NavigationLocation from) mutable {
    if (store.readOnly()) return;
    Archive next = store.archive();
    next.session.workspaceID.reset();
    store.setArchive(std::move(next));
    // Opening it asks nothing more: no workspace is open now.
    makeThought(store, context, std::nullopt, std::nullopt, std::move(from));
  });
}

} // namespace velmora

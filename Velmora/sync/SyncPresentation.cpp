/*
 * Brings selection and canvas state in line with the archive the store now holds. The caller reads
 * the workspace id before installing that archive and passes it in, since the store no longer has
 * it here. At most one of three cases clears selections; the steps after them run whichever case
 * applied.
 */
#include "Velmora/sync/SyncPresentation.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/StoreQueries.h"

#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

namespace {

void clearSelectionAfterSync(AppStore& store) {
  store.selectCard(std::nullopt);
  store.updateInterface([](InterfaceState& state) {
    state.selectedConnection.reset();
    state.editorReveal.reset();
  });
  store.neighbours().contentOperations().cancelWritingCreation(store);
}

} // namespace

void reconcileSyncPresentation(AppStore& store, const std::optional<QString>& previousWorkspace) {
  ContentOperationsSeam& content = store.neighbours().contentOperations();
  const std::optional<QString> current = store.archive().session.workspaceID;
  // From workspace A to B, or from A to none, A is retired; from none to B there is nothing to
  // retire and only the selections clear.
  if (previousWorkspace && current != previousWorkspace) {
    content.retireWorkspacePresentation(store, *previousWorkspace);
    clearSelectionAfterSync(store);
  } else if (!previousWorkspace && current) {
    clearSelectionAfterSync(store);
  } else if (const std::optional<ContentRef> selected = store.interface().selectedCard) {
    const std::optional<Workspace> workspace = store.workspace();
    const bool held =
        workspace && std::ranges::any_of(workspace->cards, [&](const Card& card) { return card.ref == *selected; });
    // With no workspace shown, held is false, so the card selection goes too. The selected
    // connection is left for dropHiddenConnection below.
    if (!held || !isAvailable(store.archive().collection, *selected)) {
      store.selectCard(std::nullopt);
      store.updateInterface([](InterfaceState& state) { state.editorReveal.reset(); });
      content.cancelWritingCreation(store);
    }
  }
  store.neighbours().activity().redactPresentation(store);
  content.reconcileWorkspaceAvailability(store);
  store.updateInterface(
      [&](InterfaceState& state) { dropHiddenConnection(state, store.archive(), store.workspace()); });
  content.reconcileSuggestions(store);
}

} // namespace velmora

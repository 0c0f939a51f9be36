#include "Velmora/store/WorkspaceOpening.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SidebarRecents.h"
#include "Velmora/store/StoreAccess.h"
#include "Velmora/store/StoreNeighbours.h"

namespace velmora {

namespace {

// The place left is exactly this workspace's canvas, with no page over it.
bool showsCanvas(const NavigationLocation& place, const QString& workspaceID) {
  return place.session.workspaceID == workspaceID && place.session.onCanvas && !place.search && !place.library &&
         !place.activity && !place.tasks && !place.settings && !place.trash;
}

} // namespace

void openWorkspace(AppStore& store, OpeningContext& context, const QString& workspaceID) {
  const Workspace* stored = store.archive().collection.workspaces.find(workspaceID);
  if (!stored || stored->trashed) return;

  NavigationLocation left = navigationLocation(store);
  store.stabilizeSidebar();
  // Reopening the open workspace never asks.
  if (store.archive().session.workspaceID != workspaceID && context.ensureCanLeave && !context.ensureCanLeave())
    return;
  if (!showsCanvas(left, workspaceID)) recordNavigation(store, context.navigation, std::move(left));

  store.setEditorReveal(std::nullopt);
  store.setShowSettings(false);
  store.setBrowserDestination(std::nullopt);
  store.setBrowsingTasks(false);
  rememberSidebarWorkspace(store, workspaceID);

  Archive next = store.archive();
  next.session.workspaceID = workspaceID;
  store.setArchive(next);
  next = store.archive();
  next.session.onCanvas = true;
  store.setArchive(next);
  next = store.archive();
  if (const Workspace* current = next.collection.workspaces.find(workspaceID)) {
    Workspace opened = *current;
    opened.opened = store.clock().now();
    next.collection.workspaces.set(workspaceID, std::move(opened));
    store.setArchive(std::move(next));
  }

  StoreAccess::neighbours(store).contentOperations().reconcileSuggestions(store);
  store.setSelectedCard(store.rememberedCard(workspaceID));
  store.setShowSearch(false);
  store.setShowTrash(false);
  store.scheduleSave();
}

} // namespace velmora

#include "Velmora/store/WorkspaceOpening.h"

#include "Velmora/store/ActivityRecording.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SidebarRecents.h"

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
  if (store.archive().session.workspaceID != workspaceID && context.ensureCanLeave && !context.ensureCanLeave()) return;
  if (!showsCanvas(left, workspaceID)) recordNavigation(store, context.navigation, std::move(left));

  store.updateInterface([](InterfaceState& ui) {
    ui.editorReveal.reset();
    ui.showSettings = false;
    ui.browserDestination.reset();
    ui.browsingTasks = false;
  });
  rememberSidebarWorkspace(store, workspaceID);

  Archive next = store.archive();
  next.session.workspaceID = workspaceID;
  next.session.onCanvas = true;
  if (const Workspace* current = next.collection.workspaces.find(workspaceID)) {
    Workspace opened = *current;
    opened.opened = store.clock().now();
    next.collection.workspaces.set(workspaceID, std::move(opened));
  }
  store.setArchive(std::move(next));

  store.neighbours().contentOperations().reconcileSuggestions(store);
  recordActivity(store, ActivityTarget::workspace(workspaceID), ActivityKind::opened);
  store.selectCard(store.rememberedCard(workspaceID));
  store.updateInterface([](InterfaceState& ui) {
    ui.showSearch = false;
    ui.showTrash = false;
  });
  store.saving().schedule();
  if (IntelligenceSeam* intelligence = store.intelligence()) intelligence->scheduleNaming(std::chrono::nanoseconds(0));
}

} // namespace velmora

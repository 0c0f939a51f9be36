/*
 * Switches the window to a workspace's canvas. The place left is captured first; then one closure
 * either runs at once, for the workspace already open, or is handed to the leave check, so both
 * paths end in the same steps. Those steps record the way back, close the pages and assign the new
 * session, and only then refresh suggestions, record the visit and select the remembered card.
 */
#include "Velmora/store/WorkspaceOpening.h"

#include "Velmora/store/ActivityRecording.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SidebarRecents.h"

namespace velmora {

namespace {

// The place left is exactly this workspace's canvas, with no page over it.
bool showsCanvas(const NavigationLocation& place, const QString& workspaceID) {
  // A page over the same canvas makes this false, so Back can return to that page.
  return place.session.workspaceID == workspaceID && place.session.onCanvas && !place.search && !place.library &&
         !place.activity && !place.tasks && !place.settings && !place.trash;
}

// Once the place left may be left.
void showWorkspace(AppStore& store, NavigationHistory& navigation, const QString& workspaceID,
                   NavigationLocation left) {
  if (!showsCanvas(left, workspaceID)) recordNavigation(store, navigation, std::move(left));

  store.updateInterface([](InterfaceState& ui) {
    ui.editorReveal.reset();
    ui.showSettings = false;
    ui.browserDestination.reset();
    ui.browsingTasks = false;
  });
  rememberSidebarWorkspace(store, workspaceID);

  // Copied after the sidebar call, so that nothing the call changed in the archive is overwritten.
  // Session and opened date go in with one assignment.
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

bool opens(const AppStore& store, const QString& workspaceID) {
  const Workspace* stored = store.archive().collection.workspaces.find(workspaceID);
  return stored && !stored->trashed;
}

} // namespace

void openWorkspace(AppStore& store, OpeningContext& context, const QString& workspaceID, std::function<void()> opened) {
  if (!opens(store, workspaceID)) return;

  NavigationLocation left = navigationLocation(store);
  store.stabilizeSidebar();
  // The closure may run after this function has returned, so it holds the id and the callback by
  // value. The store and the navigation history are held by reference and must outlive a pending
  // question.
  const auto show = [&store, &navigation = context.navigation, workspaceID,
                     opened = std::move(opened)](NavigationLocation place) {
    showWorkspace(store, navigation, workspaceID, std::move(place));
    if (opened) opened();
  };
  // Reopening the open workspace never asks.
  if (store.archive().session.workspaceID == workspaceID) {
    show(std::move(left));
    return;
  }
  whenMayLeave(store, context, std::move(left), [&store, workspaceID, show](NavigationLocation from) {
    // The workspace may have gone while the leave question was open.
    if (opens(store, workspaceID)) show(std::move(from));
  });
}

} // namespace velmora

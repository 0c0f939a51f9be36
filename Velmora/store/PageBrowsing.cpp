/*
 * Switches the window to the task screen or the Library page by changing the interface state. Both
 * entry points first test whether their page is already in front. If so, they apply the new scope
 * directly; otherwise the switch is handed to leaveForPage, which runs it only after the leave
 * check. The two show functions keep browsingTasks and browserDestination exclusive, each clearing
 * the other's.
 */
#include "Velmora/store/PageBrowsing.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"

namespace velmora {

namespace {

// Records the place left and runs `then`, once the place may be left.
void leaveForPage(AppStore& store, OpeningContext& context, std::function<void()> then) {
  NavigationLocation left = navigationLocation(store);
  // The callback holds references to the store and to context.navigation, so both must live until
  // the check has finished with it.
  whenMayLeave(store, context, std::move(left),
               [&store, &navigation = context.navigation, then = std::move(then)](NavigationLocation from) {
                 // Recorded before the page switch, using the place captured before the check
                 // began.
                 recordNavigation(store, navigation, std::move(from));
                 then();
               });
}

void closeOverlays(InterfaceState& ui) {
  ui.showSettings = false;
  ui.showSearch = false;
  ui.showTrash = false;
}

void showTasks(AppStore& store, const std::optional<QString>& workspaceID) {
  // Without a workspace the task list keeps the scope it has; it is not widened to all tasks.
  if (workspaceID) store.taskSession().setScope(workspaceID);
  store.updateInterface([](InterfaceState& state) {
    closeOverlays(state);
    state.browserDestination.reset();
    state.browsingTasks = true;
  });
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
}

void showLibrary(AppStore& store, std::optional<SearchScope> scope) {
  // The scope all leaves the category as it was, just as no scope does.
  if (scope && *scope != SearchScope::all) store.librarySession().setScope(*scope);
  store.updateInterface([](InterfaceState& state) {
    closeOverlays(state);
    state.browsingTasks = false;
    state.browserDestination = BrowserDestination::library;
  });
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
}

} // namespace

void browseTasks(AppStore& store, OpeningContext& context, const std::optional<QString>& workspaceID) {
  const InterfaceState& ui = store.interface();
  // Settings lie over the page, so returning from them takes the longer path below even when the
  // tasks are underneath.
  if (ui.browsingTasks && !ui.showSettings) {
    showTasks(store, workspaceID);
    return;
  }
  // workspaceID is captured by copy, since the parameter is a reference that may not outlast this
  // call.
  leaveForPage(store, context, [&store, workspaceID] {
    // Completed rows kept listed belong to the visit that ends here.
    store.taskSession().leaveList();
    showTasks(store, workspaceID);
  });
}

void browseLibrary(AppStore& store, OpeningContext& context, std::optional<SearchScope> scope) {
  const InterfaceState& ui = store.interface();
  if (ui.browsingLibrary() && !ui.showSettings) {
    showLibrary(store, scope);
    return;
  }
  leaveForPage(store, context, [&store, scope] { showLibrary(store, scope); });
}

} // namespace velmora

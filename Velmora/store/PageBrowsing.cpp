#include "Velmora/store/PageBrowsing.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"

namespace velmora {

namespace {

// Records the place left; false when the user would rather stay.
bool leaveForPage(AppStore& store, OpeningContext& context) {
  NavigationLocation left = navigationLocation(store);
  if (context.ensureCanLeave && !context.ensureCanLeave()) return false;
  recordNavigation(store, context.navigation, std::move(left));
  return true;
}

void closeOverlays(InterfaceState& ui) {
  ui.showSettings = false;
  ui.showSearch = false;
  ui.showTrash = false;
}

} // namespace

void browseTasks(AppStore& store, OpeningContext& context, const std::optional<QString>& workspaceID) {
  const InterfaceState& ui = store.interface();
  if (!ui.browsingTasks || ui.showSettings) {
    if (!leaveForPage(store, context)) return;
    // Completed rows kept listed belong to the visit that ends here.
    store.taskSession().leaveList();
  }
  if (workspaceID) store.taskSession().setScope(workspaceID);
  store.updateInterface([](InterfaceState& state) {
    closeOverlays(state);
    state.browserDestination.reset();
    state.browsingTasks = true;
  });
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
}

void browseLibrary(AppStore& store, OpeningContext& context, std::optional<SearchScope> scope) {
  const InterfaceState& ui = store.interface();
  if (!ui.browsingLibrary() || ui.showSettings) {
    if (!leaveForPage(store, context)) return;
  }
  if (scope && *scope != SearchScope::all) store.librarySession().setScope(*scope);
  store.updateInterface([](InterfaceState& state) {
    closeOverlays(state);
    state.browsingTasks = false;
    state.browserDestination = BrowserDestination::library;
  });
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
}

} // namespace velmora

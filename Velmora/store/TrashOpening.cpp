/*
 * Switches the interface to the Trash page, first recording the place being left and ending list
 * and discovery activity.
 */
#include "Velmora/store/TrashOpening.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"

namespace velmora {

void openTrash(AppStore& store, NavigationHistory& navigation) {
  if (store.interface().showTrash && !store.interface().showSettings) return;
  // Must precede the interface update, so that the location recorded is the one being left.
  recordNavigation(store, navigation, navigationLocation(store));
  store.taskSession().leaveList();
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
  store.updateInterface([](InterfaceState& ui) {
    ui.browserDestination.reset();
    ui.browsingTasks = false;
    ui.showSettings = false;
    ui.showSearch = false;
    ui.showTrash = true;
  });
}

} // namespace velmora

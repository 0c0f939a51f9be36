/*
 * Edits the pin list and the folded section keys inside the interface state, each through one
 * updateInterface call.
 */
#include "Velmora/store/SidebarPinning.h"

#include "Velmora/store/AppStore.h"

#include <algorithm>

namespace velmora {

void toggleWorkspacePin(AppStore& store, const QString& workspaceID) {
  const Workspace* workspace = store.archive().collection.workspaces.find(workspaceID);
  if (!workspace || !workspace->saved || workspace->trashed) return;
  // Records the order as derived now, so workspaces not yet remembered keep their places instead
  // of following later opened dates.
  store.stabilizeSidebar();
  store.updateInterface([&](InterfaceState& ui) {
    std::vector<QString>& pins = ui.pinnedWorkspaceIDs;
    if (std::ranges::find(pins, workspaceID) == pins.end()) {
      pins.push_back(workspaceID);
      ui.sidebarHistory.collapsed.erase(QStringLiteral("pinned"));
    } else {
      std::erase(pins, workspaceID);
    }
  });
}

void toggleSidebarSection(AppStore& store, const QString& sectionID) {
  store.updateInterface([&](InterfaceState& ui) {
    std::set<QString>& collapsed = ui.sidebarHistory.collapsed;
    // An erase count of zero means the section was not folded, so it is folded now.
    if (!collapsed.erase(sectionID)) collapsed.insert(sectionID);
  });
}

} // namespace velmora

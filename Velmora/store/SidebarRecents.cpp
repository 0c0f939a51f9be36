// The recent sections of the sidebar and how opening content reorders them.
#include "Velmora/store/SidebarRecents.h"

#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

#include <algorithm>
#include <ranges>

namespace velmora {

namespace {

// AppStore::stabilizeSidebar cuts the same lists with its own literals, 8 thoughts and 64
// workspaces, so a change here has to be made there too.
constexpr int kRecentThoughts = 8;
constexpr std::size_t kRecentWorkspaces = 5;
constexpr int kRememberedWorkspaces = 64;

std::vector<QString> savedWorkspaceIDs(const AppStore& store) {
  std::vector<QString> ids;
  for (const Workspace& workspace : store.savedWorkspaces()) ids.push_back(workspace.id);
  return ids;
}

bool contains(const std::vector<QString>& ids, const QString& id) {
  return std::ranges::find(ids, id) != ids.end();
}

void assign(AppStore& store, SidebarHistory history) {
  store.updateInterface([&](InterfaceState& ui) { ui.sidebarHistory = std::move(history); });
}

} // namespace

std::vector<QString> liveThoughtOrder(const AppStore& store, const std::vector<QString>& recorded, int limit) {
  const Collection::Thoughts& thoughts = store.archive().collection.thoughts;
  return sidebarOrder(
      recorded, store.liveThoughts() | std::views::transform([](const Thought& thought) { return thought.id; }),
      [&](const QString& id) {
        // Must accept the same thoughts as liveThoughts yields; otherwise a recorded id could stay
        // listed after its thought went to the Trash.
        const Thought* thought = thoughts.find(id);
        return thought && !thought->trashed;
      },
      limit);
}

std::vector<QString> sidebarThoughtIDs(const AppStore& store) {
  return liveThoughtOrder(store, store.interface().sidebarHistory.thoughts, kRecentThoughts);
}

std::vector<QString> recentWorkspaceIDs(const AppStore& store) {
  std::vector<QString> recent;
  // Pins are filtered after ordering, so a pinned workspace keeps its remembered place without
  // using one of the five. With a to g remembered and b pinned, the result is a, c, d, e, f.
  for (const QString& id :
       sidebarOrder(store.interface().sidebarHistory.workspaces, savedWorkspaceIDs(store), kRememberedWorkspaces)) {
    if (recent.size() == kRecentWorkspaces) break;
    if (!contains(store.interface().pinnedWorkspaceIDs, id)) recent.push_back(id);
  }
  return recent;
}

void rememberSidebarThought(AppStore& store, const ContentRef& ref) {
  const Thought* thought = source(store.archive().collection, ref);
  if (!thought) return;
  const std::vector<QString> listed = sidebarThoughtIDs(store);
  std::vector<QString> order = listed;
  // A thought already listed does not move, so rows stay put under the pointer. A new one goes in
  // front, and a ninth entry pushes the last one out.
  if (!contains(listed, thought->id)) {
    order.insert(order.begin(), thought->id);
    if (order.size() > static_cast<std::size_t>(kRecentThoughts)) order.resize(kRecentThoughts);
  }
  SidebarHistory next = store.interface().sidebarHistory;
  next.thoughts = std::move(order);
  assign(store, std::move(next));
}

void rememberSidebarWorkspace(AppStore& store, const QString& workspaceID) {
  const Workspace* workspace = store.archive().collection.workspaces.find(workspaceID);
  if (!workspace || !workspace->saved) return;
  SidebarHistory next = store.interface().sidebarHistory;
  // A pinned or already listed workspace keeps its place. One remembered further down is taken out
  // first, so it moves rather than appearing twice.
  if (!contains(recentWorkspaceIDs(store), workspaceID) &&
      !contains(store.interface().pinnedWorkspaceIDs, workspaceID)) {
    std::erase(next.workspaces, workspaceID);
    next.workspaces.insert(next.workspaces.begin(), workspaceID);
  }
  // Drops ids that are no longer listed as saved, this one included if it is in the Trash, and
  // appends saved workspaces not yet remembered.
  next.workspaces = sidebarOrder(next.workspaces, savedWorkspaceIDs(store), kRememberedWorkspaces);
  assign(store, std::move(next));
}

} // namespace velmora

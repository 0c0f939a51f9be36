/*
 * Brings a piece of writing up on a workspace canvas, either in a workspace that already holds it
 * or in a newly built one. explore picks between the two and falls back to startWorkspace. Both
 * act only after the user may leave the current place, so the work sits in callbacks that look at
 * the store again before changing it.
 */
#include "Velmora/store/Exploring.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SidebarRecents.h"
#include "Velmora/store/WorkspaceOpening.h"

#include "core/model/Availability.h"
#include "core/model/Explorations.h"
#include "core/model/WorkspaceTitles.h"

namespace velmora {

namespace {

// Edits a copy of the whole archive and hands it back, so each call is one separate replacement of
// the store's archive.
void assign(AppStore& store, const std::function<void(Archive&)>& change) {
  Archive next = store.archive();
  change(next);
  store.setArchive(std::move(next));
}

} // namespace

void explore(AppStore& store, OpeningContext& context, const ContentRef& ref) {
  if (!isAvailable(store.archive().collection, ref)) return;
  const Workspace* chosen = workspaceForExploring(store.archive().collection, ref, store.archive().session.workspaceID);
  if (!chosen) {
    startWorkspace(store, context, ref);
    return;
  }
  // `chosen` points into the store's collection, which opening may replace, so the callback gets
  // its own copy of the id.
  const QString id = chosen->id;
  // Only once the workspace did open (never when the user stays).
  openWorkspace(store, context, id, [&store, id, ref] {
    // The card is selected only if this workspace is the session's and its canvas shows; otherwise
    // the selection would land in another place.
    const AppSession& session = store.archive().session;
    if (session.workspaceID != id || !session.onCanvas) return;
    store.selectCard(ref);
    rememberSidebarThought(store, ref);
  });
}

void startWorkspace(AppStore& store, OpeningContext& context, const ContentRef& ref) {
  if (store.readOnly() || !isAvailable(store.archive().collection, ref)) return;

  // Taken before the leave question, while the store still shows the place being left; it enters
  // the history only if `go` runs.
  NavigationLocation left = navigationLocation(store);
  auto go = [&store, &navigation = context.navigation, ref](NavigationLocation from) {
    // The library may have become read-only, or the writing gone, while the
    // leave question was open.
    if (store.readOnly() || !isAvailable(store.archive().collection, ref)) return;
    store.stabilizeSidebar();
    recordNavigation(store, navigation, std::move(from));

    store.updateInterface([](InterfaceState& ui) { ui.uncoverContent(); });
    rememberSidebarThought(store, ref);

    Workspace workspace = exploration(store.archive().collection, ref, store.clock().now());
    const QString unique = availableWorkspaceTitle(store.archive().collection, workspace.title);
    if (unique != workspace.title) {
      workspace.title = unique;
      workspace.manualTitle = true;
    }
    // Copied first because the first step below moves `workspace` away, and the second still needs
    // the id.
    const QString id = workspace.id;
    // Three steps, so each reaches the observers as it happens: the workspace
    // exists, it is the session's, its canvas shows.
    assign(store, [&](Archive& next) { next.collection.workspaces.set(id, std::move(workspace)); });
    assign(store, [&](Archive& next) { next.session.workspaceID = id; });
    assign(store, [&](Archive& next) { next.session.onCanvas = true; });

    store.selectCard(ref);
    store.saving().schedule();
    if (IntelligenceSeam* intelligence = store.intelligence())
      intelligence->scheduleNaming(std::chrono::nanoseconds(0));
    if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->schedule();
  };
  whenMayLeave(store, context, std::move(left), std::move(go));
}

} // namespace velmora

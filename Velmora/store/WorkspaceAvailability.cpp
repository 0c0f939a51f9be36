/*
 * Moves the window off an open workspace that is missing or trashed, and drops the view state held
 * for a workspace that leaves. Changes to the archive are made on a copy that is then assigned
 * whole, and the assignment is skipped when the copy's session or record equals the stored one.
 * The repair chooses the new focus before it clears anything, because the session and the card
 * selection feed that choice. The class methods at the end forward to the free functions, so both
 * ways in follow the same rules.
 */
#include "Velmora/store/WorkspaceAvailability.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/StoreQueries.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextOrder.h"
#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

namespace {

void assignSession(AppStore& store, const std::function<void(AppSession&)>& change) {
  Archive next = store.archive();
  change(next.session);
  if (next.session == store.archive().session) return;
  store.setArchive(std::move(next));
}

// Where the window goes when its workspace is gone.
std::optional<ContentRef> fallbackFocus(const AppStore& store, const Workspace* trashed) {
  const Collection& library = store.archive().collection;
  const AppSession& session = store.archive().session;
  const std::optional<ContentRef>& selected = store.interface().selectedCard;
  std::vector<std::optional<ContentRef>> candidates;
  // With card A selected and thought B focused, A is tried first on the canvas and B first off it.
  if (session.onCanvas)
    candidates = {selected, session.focused};
  else
    candidates = {session.focused, selected};
  // Null here means the record is missing altogether, which leaves no centre or cards to try.
  if (trashed) {
    candidates.push_back(trashed->center);
    for (const Card& card : trashed->cards) candidates.push_back(card.ref);
  }
  for (const std::optional<ContentRef>& candidate : candidates)
    if (candidate && isAvailable(library, *candidate)) return candidate;
  if (const std::optional<QString> newest = newestLiveThought(library)) return ContentRef::thought(*newest);
  return std::nullopt;
}

} // namespace

std::vector<Workspace> trashedWorkspaces(const AppStore& store) {
  std::vector<Workspace> result;
  for (const auto& [id, workspace] : store.archive().collection.workspaces)
    if (workspace.trashed) result.push_back(workspace);
  // Both dates can be read because only workspaces that have one were collected.
  std::ranges::sort(result, [](const Workspace& a, const Workspace& b) {
    if (*a.trashed != *b.trashed) return *a.trashed > *b.trashed;
    return textLess(a.id, b.id);
  });
  return result;
}

void reconcileWorkspaceAvailability(AppStore& store) {
  const std::optional<QString> workspaceID = store.archive().session.workspaceID;
  if (!workspaceID) return;
  const Workspace* stored = store.archive().collection.workspaces.find(*workspaceID);
  if (stored && !stored->trashed) return;

  // Chosen before the steps below, which clear the canvas flag and the card selection that decide
  // the order of candidates. `stored` also points into the archive that those steps replace.
  const std::optional<ContentRef> focus = fallbackFocus(store, stored);
  // Three steps, as the window passes through them: no workspace, off the
  // canvas, the new focus.
  assignSession(store, [](AppSession& session) { session.workspaceID.reset(); });
  assignSession(store, [](AppSession& session) { session.onCanvas = false; });
  assignSession(store, [&](AppSession& session) { session.focused = focus; });

  store.selectCard(std::nullopt);
  store.neighbours().contentOperations().cancelWritingCreation(store);
  store.updateInterface([](InterfaceState& ui) {
    ui.selectedConnection.reset();
    ui.editorReveal.reset();
    ui.editorFocusIntent = EditorFocusIntent::reading;
    ui.editorReadingTarget.reset();
    ui.editorFocusToken = newIdentifier();
  });
}

void retireWorkspacePresentation(AppStore& store, const QString& workspaceID) {
  if (const Workspace* stored = store.archive().collection.workspaces.find(workspaceID)) {
    // The camera in use is held by the viewports, not the record, so it has to be written back
    // before it is forgotten below. An unmoved camera gives an equal record and no assignment.
    const Workspace shown = store.viewports().withCamera(*stored);
    if (!(shown == *stored)) {
      Archive next = store.archive();
      next.collection.workspaces.set(workspaceID, shown);
      store.setArchive(std::move(next));
    }
  }
  store.viewports().forgetCanvasCamera(workspaceID);
  store.neighbours().canvas().forgetMeasuredCards(workspaceID);
  if (store.archive().session.workspaceID == workspaceID)
    if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
}

void StoreContentOperations::reconcileWorkspaceAvailability(AppStore& store) {
  velmora::reconcileWorkspaceAvailability(store);
}

void StoreContentOperations::retireWorkspacePresentation(AppStore& store, const QString& workspaceID) {
  velmora::retireWorkspacePresentation(store, workspaceID);
}

} // namespace velmora

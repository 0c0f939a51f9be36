// The back and forward stacks and the store operations that capture, record,
// traverse and restore places.
#include "Velmora/store/NavigationHistory.h"

#include "Velmora/store/ActivityRecording.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/EditorFocus.h"

#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

void NavigationHistory::record(NavigationLocation place) {
  ++moves_;
  back_.push_back(std::move(place));
  // The newest place is last, so the excess comes off the front: with 65 places, one is erased.
  if (back_.size() > kLimit)
    back_.erase(back_.begin(), back_.begin() + static_cast<std::ptrdiff_t>(back_.size() - kLimit));
  forward_.clear();
}

void NavigationHistory::clear() {
  // Counted even when both stacks are already empty, so a step still waiting for its answer
  // captures its starting place again.
  ++moves_;
  back_.clear();
  forward_.clear();
}

void NavigationHistory::replace(std::vector<NavigationLocation> back, std::vector<NavigationLocation> forward) {
  ++moves_;
  back_ = std::move(back);
  forward_ = std::move(forward);
}

// Looks through the whole stack rather than at its newest place, and removes nothing, so
// unavailable places stay until a traversal passes them.
bool NavigationHistory::canTraverse(bool forward, const Navigable& navigable) const {
  const auto& source = forward ? forward_ : back_;
  return std::ranges::any_of(source, navigable);
}

std::optional<NavigationLocation> NavigationHistory::traverse(bool forward, const Navigable& navigable,
                                                              NavigationLocation current) {
  auto& source = forward ? forward_ : back_;
  auto& other = forward ? back_ : forward_;
  // Checked before anything is popped; otherwise a stack holding only unavailable places would be
  // emptied without going anywhere.
  if (!canTraverse(forward, navigable)) return std::nullopt;
  while (!source.empty()) {
    NavigationLocation place = std::move(source.back());
    source.pop_back();
    // The place is already popped, so skipping it drops it. With back places A, B, C and C gone, C
    // is lost, B is returned and A stays.
    if (!navigable(place)) continue;
    ++moves_;
    // Needs no trimming to kLimit: at least one place has left the source stack, so the two
    // together do not grow.
    other.push_back(std::move(current));
    return place;
  }
  return std::nullopt;
}

namespace {

// No id, an unknown id and a trashed workspace all give the same answer.
bool workspaceIsLive(const Collection& library, const std::optional<QString>& id) {
  if (!id) return false;
  const Workspace* workspace = library.workspaces.find(*id);
  return workspace && !workspace->trashed;
}

} // namespace

NavigationLocation navigationLocation(AppStore& store) {
  store.commitOpenEditors();
  // A find bar's temporary selection and folds are not the place left.
  store.editors().closeFindBars();
  // Has to come before the readings are looked up below, or the place would carry older positions.
  store.editors().captureReadingPositions();

  const InterfaceState& ui = store.interface();
  NavigationLocation place;
  place.session = store.archive().session;
  place.selectedCard = ui.selectedCard;
  if (!place.session.onCanvas) {
    const LibraryPresentation::Readings& readings = store.viewports().presentation().reading;
    for (const auto& ref : {place.session.focused, place.selectedCard}) {
      if (!ref) continue;
      if (const ReadingPosition* position = readings.find(ref->id())) place.reading.set(ref->id(), *position);
    }
  }
  // Taken whenever a workspace is open, even off the canvas, so its camera comes back with the
  // place.
  if (const std::optional<Workspace> current = store.workspace())
    place.viewport = CanvasViewport{current->zoom, current->panX, current->panY};
  if (ui.showSearch) place.search = store.searchSession().snapshot();
  // Settings hide the page beneath them, so a place left from the settings carries no library,
  // history, task or trash page. The search palette is captured regardless.
  if (ui.browsingLibrary() && !ui.showSettings) place.library = store.librarySession().snapshot();
  if (ui.browsingHistory() && !ui.showSettings && !ui.showSearch) place.activity = store.historySession().snapshot();
  if (ui.browsingTasks && !ui.showSettings) place.tasks = store.taskSession().snapshot();
  if (ui.showSettings) place.settings = ui.settingsPage;
  place.trash = ui.showTrash && !ui.showSettings;
  place.readingTarget = ui.editorReadingTarget;
  if (!place.session.onCanvas && place.session.focused) {
    for (const OpenEditorSeam* editor : store.editors().all()) {
      if (editor->editedContent() != place.session.focused) continue;
      // restoreNavigation looks only at whether this is set: it then asks for the editing intent,
      // and otherwise for the reading one.
      place.editingRef = place.session.focused;
      break;
    }
  }
  return place;
}

void recordNavigation(AppStore& store, NavigationHistory& history, NavigationLocation place) {
  store.transactions().renewEditingSession();
  history.record(std::move(place));
}

bool isNavigable(const AppStore& store, const NavigationLocation& place) {
  // These pages need no live content, so they are accepted before the session is examined. Their
  // session may name a trashed workspace, which restoreNavigation clears. An open search palette
  // alone does not qualify a place.
  if (place.settings || place.trash || place.library) return true;
  if (place.activity || place.tasks) return true;
  const Collection& library = store.archive().collection;
  if (place.session.onCanvas) return workspaceIsLive(library, place.session.workspaceID);
  return place.session.focused && isAvailable(library, *place.session.focused);
}

bool canGoBack(const AppStore& store, const NavigationHistory& history) {
  return history.canTraverse(false, [&](const NavigationLocation& place) { return isNavigable(store, place); });
}

bool canGoForward(const AppStore& store, const NavigationHistory& history) {
  return history.canTraverse(true, [&](const NavigationLocation& place) { return isNavigable(store, place); });
}

void traverseNavigation(AppStore& store, NavigationHistory& history, bool forward, const LeaveCheck& ensureCanLeave,
                        EditorFocusMemory* focus) {
  const auto navigable = [&store](const NavigationLocation& place) { return isNavigable(store, place); };
  const auto& source = forward ? history.forward() : history.back();
  // Searches from the newest place, as traverse does, but only peeks: the stacks stay untouched
  // until leaving is allowed, so a refusal costs nothing.
  const auto target = std::find_if(source.rbegin(), source.rend(), navigable);
  if (target == source.rend()) return;
  const std::optional<QString> targetWorkspace = target->session.workspaceID;

  // Captured before the question is asked, and used as it is unless the move counter has changed
  // by the time the step runs.
  NavigationLocation current = navigationLocation(store);
  // The place to go is found again once leaving is answered: the library
  // may have changed while the question was open. A step that waited while
  // another departure went leaves where that one arrived.
  auto go = [&store, &history, forward, focus, navigable, current = std::move(current),
             asked = history.moves()]() mutable {
    if (history.moves() != asked) current = navigationLocation(store);
    // The search starts afresh, so the place reached may differ from the target found above; if
    // none is navigable any more, nothing happens.
    if (std::optional<NavigationLocation> place = history.traverse(forward, navigable, std::move(current)))
      restoreNavigation(store, *place, focus);
  };
  // The step may run after this function has returned. It holds the store and history by reference
  // and the focus memory by pointer, so these must outlive a pending answer.
  if (targetWorkspace != store.archive().session.workspaceID && ensureCanLeave)
    ensureCanLeave(std::move(go));
  else
    go();
}

void restoreNavigation(AppStore& store, const NavigationLocation& place, EditorFocusMemory* focus) {
  store.transactions().renewEditingSession();
  AppSession session = place.session;
  // Focused content can outlive its workspace; it is then shown with no workspace open.
  if (!workspaceIsLive(store.archive().collection, session.workspaceID)) session.workspaceID.reset();

  store.editors().restorePositionsFromPresentation();
  for (const auto& [key, position] : place.reading) store.viewports().presentation().reading.set(key, position);

  store.updateInterface([&](InterfaceState& ui) {
    // Set before the archive changes, so whatever reacts to the new session already finds the
    // intent and reading target of this place.
    ui.editorFocusIntent = place.editingRef ? EditorFocusIntent::editing : EditorFocusIntent::reading;
    ui.editorReadingTarget = place.readingTarget;
    ui.editorReveal.reset();
    ui.selectedConnection.reset();
  });

  Archive next = store.archive();
  // Only the session is replaced. The collection stays current, so going back never undoes an
  // edit.
  next.session = session;
  store.setArchive(std::move(next));

  std::optional<ContentRef> card;
  const std::optional<Workspace> current = store.workspace();
  // The card may have been removed or its content made unavailable since the place was left. In
  // that case `card` stays empty and the call below clears the selection.
  if (place.selectedCard && current) {
    const auto found = std::ranges::find_if(current->cards, [&](const Card& candidate) {
      return candidate.ref == *place.selectedCard && isAvailable(store.archive().collection, candidate.ref);
    });
    if (found != current->cards.end()) card = found->ref;
  }
  store.selectCard(card);
  // `current` was read after the session was set, so the camera moves on the restored workspace,
  // and not at all if that was cleared.
  if (place.viewport && current) store.moveCanvasCamera(current->id, *place.viewport);

  // Snapshots are put back before the flags below show their pages, so a page does not appear
  // first with its previous contents.
  if (place.tasks) store.taskSession().restore(*place.tasks);
  if (place.library) store.librarySession().restore(*place.library);
  if (place.activity) store.historySession().restore(*place.activity);
  // Must run before showSettings is set below. If the settings are already showing, the focus
  // remembered on first entering them is left alone.
  if (place.settings && focus && !store.interface().showSettings) focus->remember();
  store.updateInterface([&](InterfaceState& ui) {
    ui.browsingTasks = place.tasks.has_value();
    // A place carrying both snapshots shows the history, since only one destination can be set.
    ui.browserDestination = place.activity  ? std::optional(BrowserDestination::history)
                            : place.library ? std::optional(BrowserDestination::library)
                                            : std::nullopt;
    ui.showSettings = place.settings.has_value();
    if (place.settings) ui.settingsPage = *place.settings;
    ui.showTrash = place.trash;
  });
  if (focus)
    focus->setShowSearch(place.search.has_value());
  else
    store.updateInterface([&](InterfaceState& ui) { ui.showSearch = place.search.has_value(); });
  if (place.search) store.searchSession().restore(*place.search);
  store.renewEditorFocusToken();

  // A place that shows a canvas or writing again counts as a visit.
  const InterfaceState& ui = store.interface();
  // Tests the interface as it now stands, so a return to a page, the settings, the trash or the
  // search palette is not recorded as a visit.
  if (!ui.browserDestination && !ui.browsingTasks && !ui.showSettings && !ui.showTrash && !ui.showSearch) {
    // Uses the local session, whose workspace id was emptied if no longer live, so a trashed
    // workspace is not recorded as opened.
    if (session.onCanvas && session.workspaceID)
      recordActivity(store, ActivityTarget::workspace(*session.workspaceID), ActivityKind::opened);
    else if (session.focused)
      recordActivityOpen(store, *session.focused);
  }
  store.saving().schedule();
}

} // namespace velmora

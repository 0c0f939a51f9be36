// The back and forward stacks and the store operations that capture, record,
// traverse and restore places.
#include "Velmora/store/NavigationHistory.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/EditorFocus.h"
#include "Velmora/store/StoreAccess.h"

#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

void NavigationHistory::record(NavigationLocation place) {
  back_.push_back(std::move(place));
  if (back_.size() > kLimit) back_.erase(back_.begin(), back_.begin() + static_cast<std::ptrdiff_t>(back_.size() - kLimit));
  forward_.clear();
}

void NavigationHistory::clear() {
  back_.clear();
  forward_.clear();
}

bool NavigationHistory::canTraverse(bool forward, const Navigable& navigable) const {
  const auto& source = forward ? forward_ : back_;
  return std::ranges::any_of(source, navigable);
}

std::optional<NavigationLocation> NavigationHistory::traverse(bool forward, const Navigable& navigable,
                                                              NavigationLocation current) {
  auto& source = forward ? forward_ : back_;
  auto& other = forward ? back_ : forward_;
  if (!canTraverse(forward, navigable)) return std::nullopt;
  while (!source.empty()) {
    NavigationLocation place = std::move(source.back());
    source.pop_back();
    if (!navigable(place)) continue;
    other.push_back(std::move(current));
    return place;
  }
  return std::nullopt;
}

namespace {

bool workspaceIsLive(const Collection& library, const std::optional<QString>& id) {
  if (!id) return false;
  const Workspace* workspace = library.workspaces.find(*id);
  return workspace && !workspace->trashed;
}

} // namespace

NavigationLocation navigationLocation(AppStore& store, const FocusProbe* probe) {
  store.commitOpenEditors();
  StoreAccess::captureOpenEditorPositions(store);

  NavigationLocation place;
  place.session = store.archive().session;
  place.selectedCard = store.selectedCard();
  if (!place.session.onCanvas) {
    const LibraryPresentation::Readings& readings = store.presentation().reading;
    for (const auto& ref : {place.session.focused, place.selectedCard}) {
      if (!ref) continue;
      if (const ReadingPosition* position = readings.find(ref->id())) place.reading.set(ref->id(), *position);
    }
  }
  if (const std::optional<Workspace> current = store.workspace())
    place.viewport = CanvasViewport{current->zoom, current->panX, current->panY};
  if (store.showSearch()) place.search = store.searchSession().snapshot();
  if (store.browsingLibrary() && !store.showSettings()) place.library = store.librarySession().snapshot();
  if (store.browsingHistory() && !store.showSettings() && !store.showSearch())
    place.activity = store.historySession().snapshot();
  if (store.browsingTasks() && !store.showSettings()) place.tasks = store.taskSession().snapshot();
  if (store.showSettings()) place.settings = store.settingsPage();
  place.trash = store.showTrash() && !store.showSettings();
  place.readingTarget = store.editorReadingTarget();
  if (probe && !place.session.onCanvas && place.session.focused) {
    const std::shared_ptr<FocusableEditor> editor = probe->firstResponderEditor().lock();
    if (editor && editor->belongsTo(store) && editor->shownContent() == place.session.focused)
      place.editingRef = place.session.focused;
  }
  return place;
}

void recordNavigation(AppStore& store, NavigationHistory& history, NavigationLocation place) {
  store.renewEditingSession();
  history.record(std::move(place));
}

bool isNavigable(const AppStore& store, const NavigationLocation& place) {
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

void traverseNavigation(AppStore& store, NavigationHistory& history, bool forward,
                        const std::function<bool()>& ensureCanLeave, EditorFocusMemory* focus) {
  const auto navigable = [&](const NavigationLocation& place) { return isNavigable(store, place); };
  const auto& source = forward ? history.forward() : history.back();
  const auto target = std::find_if(source.rbegin(), source.rend(), navigable);
  if (target == source.rend()) return;
  const std::optional<QString> targetWorkspace = target->session.workspaceID;

  NavigationLocation current = navigationLocation(store);
  if (targetWorkspace != store.archive().session.workspaceID && ensureCanLeave && !ensureCanLeave()) return;
  if (std::optional<NavigationLocation> place = history.traverse(forward, navigable, std::move(current)))
    restoreNavigation(store, *place, focus);
}

void restoreNavigation(AppStore& store, const NavigationLocation& place, EditorFocusMemory* focus) {
  store.renewEditingSession();
  AppSession session = place.session;
  if (!workspaceIsLive(store.archive().collection, session.workspaceID)) session.workspaceID.reset();

  for (OpenEditorSeam* editor : StoreAccess::openEditors(store)) editor->restorePositionFromPresentation();
  LibraryPresentation& presentation = StoreAccess::presentation(store);
  for (const auto& [key, position] : place.reading) presentation.reading.set(key, position);

  store.setEditorFocusIntent(place.editingRef ? EditorFocusIntent::editing : EditorFocusIntent::reading);
  store.setEditorReadingTarget(place.readingTarget);
  store.setEditorReveal(std::nullopt);
  store.setSelectedConnection(std::nullopt);

  Archive next = store.archive();
  next.session = session;
  store.setArchive(std::move(next));

  std::optional<ContentRef> card;
  const std::optional<Workspace> current = store.workspace();
  if (place.selectedCard && current) {
    const auto found = std::ranges::find_if(current->cards, [&](const Card& candidate) {
      return candidate.ref == *place.selectedCard && isAvailable(store.archive().collection, candidate.ref);
    });
    if (found != current->cards.end()) card = found->ref;
  }
  store.setSelectedCard(card);
  if (place.viewport && current) store.moveCanvasCamera(current->id, *place.viewport);

  store.setBrowsingTasks(place.tasks.has_value());
  if (place.tasks) store.taskSession().restore(*place.tasks);
  store.setBrowserDestination(place.activity  ? std::optional(BrowserDestination::history)
                              : place.library ? std::optional(BrowserDestination::library)
                                              : std::nullopt);
  if (place.library) store.librarySession().restore(*place.library);
  if (place.activity) store.historySession().restore(*place.activity);
  if (!place.settings) {
    StoreAccess::setShowSettingsQuietly(store, false);
  } else {
    if (focus && !store.showSettings()) focus->remember();
    store.setShowSettings(true);
    store.setSettingsPage(*place.settings);
  }
  store.setShowTrash(place.trash);
  if (focus)
    focus->setShowSearch(place.search.has_value());
  else
    store.setShowSearch(place.search.has_value());
  if (place.search) store.searchSession().restore(*place.search);
  store.renewEditorFocusToken();
  store.scheduleSave();
}

} // namespace velmora

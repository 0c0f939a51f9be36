// Editor requests handed out once, and the editor focus kept across overlays.
#include "Velmora/store/EditorFocus.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"

#include "core/foundation/NextTurn.h"

#include <QPointer>

namespace velmora {

std::optional<EditorFocusIntent> EditorRequestFollower::focusToApply(const AppStore& store, const ContentRef& shown,
                                                                     bool covered) {
  const InterfaceState& ui = store.interface();
  if (ui.editorFocusToken == handledToken_) return std::nullopt;
  // Returns before the token is marked as handled, so an editor that is covered now can still take
  // the same token once it is uncovered.
  if (covered || store.archive().session.focused != shown) return std::nullopt;
  handledToken_ = ui.editorFocusToken;
  return ui.editorFocusIntent;
}

std::optional<EditorRevealRequest> EditorRequestFollower::revealToHandle(const AppStore& store,
                                                                         const ContentRef& shown) {
  const std::optional<EditorRevealRequest>& request = store.interface().editorReveal;
  if (!request || request->ref != shown || request->id == handledReveal_) return std::nullopt;
  handledReveal_ = request->id;
  return request;
}

void EditorFocusMemory::remember() {
  std::weak_ptr<FocusableEditor> candidate = probe_.firstResponderEditor();
  const std::shared_ptr<FocusableEditor> editor = candidate.lock();
  // Overwrites the earlier note even when no editor of this store has the keyboard, so restore()
  // can't return to an outdated one. The weak pointer doesn't keep a closed editor alive.
  returnEditor_ = editor && editor->belongsTo(store_) ? candidate : std::weak_ptr<FocusableEditor>{};
}

void EditorFocusMemory::restore() {
  const QString token = store_.interface().editorFocusToken;
  const std::optional<ContentRef> focused = store_.archive().session.focused;
  // The note is used up here, and the token and content are captured now so that the queued call
  // can tell whether either has changed since.
  std::weak_ptr<FocusableEditor> noted = std::exchange(returnEditor_, {});
  QPointer<AppStore> store(&store_);
  onNextTurn(&store_, [store, token, focused, noted] {
    if (!store) return;
    const InterfaceState& ui = store->interface();
    if (ui.editorFocusToken != token) return;
    if (store->archive().session.focused != focused) return;
    if (ui.showSearch || ui.showSettings || ui.browserDestination || ui.browsingTasks || ui.showTrash) return;
    if (const std::shared_ptr<FocusableEditor> editor = noted.lock()) {
      if (editor->shownContent() == focused && editor->inKeyWindow()) {
        editor->applyEditorFocus();
        return;
      }
    }
    // The noted editor is gone, shows something else or isn't in the key window, so a new token
    // asks whichever editor shows the focused content.
    if (!store->archive().session.onCanvas) store->renewEditorFocusToken();
  });
}

void EditorFocusMemory::setShowSearch(bool shown) {
  const bool was = store_.interface().showSearch;
  // Showing the palette again while it is open skips this, which keeps the editor noted at the
  // first opening and the current search.
  if (shown && !was) {
    remember();
    store_.searchSession().restore(SearchSnapshot{});
  }
  store_.updateInterface([&](InterfaceState& ui) { ui.showSearch = shown; });
  if (was && !shown) restore();
}

void EditorFocusMemory::setShowSettings(bool shown) {
  if (shown && !store_.interface().showSettings) remember();
  store_.updateInterface([&](InterfaceState& ui) { ui.showSettings = shown; });
}

void openSettings(AppStore& store, EditorFocusMemory& focus, NavigationHistory& navigation,
                  std::optional<SettingsPage> page) {
  const bool shown = store.interface().showSettings;
  // Recorded before any flag changes, so that the location is the place being left.
  if (!shown) recordNavigation(store, navigation, navigationLocation(store));
  if (page) store.updateInterface([&](InterfaceState& ui) { ui.settingsPage = *page; });
  focus.setShowSearch(false);
  // Has to follow setShowSearch(false): closing an open palette runs restore(), which empties the
  // note. The focus return it queued finds showSettings true on the next turn and gives up.
  if (!shown) focus.remember();
  store.updateInterface([](InterfaceState& ui) { ui.showSettings = true; });
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
}

} // namespace velmora

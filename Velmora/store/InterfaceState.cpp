// The store's published interface state: page flags, sidebar memory, canvas
// selection, notices, editor requests, with the observers that write the
// persisted ones back to the preferences at once.
#include "Velmora/store/AppStore.h"

#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/PreferenceValues.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

void AppStore::setShowSearch(bool shown) {
  if (showSearch_ == shown) return;
  showSearch_ = shown;
  Q_EMIT pagesChanged();
}

void AppStore::setShowSettings(bool shown) {
  if (showSettings_ == shown) return;
  showSettings_ = shown;
  Q_EMIT pagesChanged();
}

void AppStore::setShowNotionImport(bool shown) {
  if (showNotionImport_ == shown) return;
  showNotionImport_ = shown;
  Q_EMIT pagesChanged();
}

void AppStore::setSettingsPage(SettingsPage page) {
  if (settingsPage_ == page) return;
  settingsPage_ = page;
  Q_EMIT pagesChanged();
}

void AppStore::setShowLibrary(bool shown) {
  showLibrary_ = shown;
  preferences_.setValue(preferenceKeys::libraryVisible, shown);
  Q_EMIT pagesChanged();
}

void AppStore::setShowTrash(bool shown) {
  if (showTrash_ == shown) return;
  showTrash_ = shown;
  Q_EMIT pagesChanged();
}

void AppStore::setShowEditorOutline(bool shown) {
  showEditorOutline_ = shown;
  preferences_.setValue(preferenceKeys::editorOutlineVisible, shown);
  Q_EMIT pagesChanged();
}

void AppStore::setBrowserDestination(std::optional<BrowserDestination> destination) {
  const std::optional<BrowserDestination> old = std::exchange(browserDestination_, destination);
  if (destination)
    preferences_.setValue(preferenceKeys::browserDestination, rawQString(rawString(*destination)));
  else
    preferences_.remove(preferenceKeys::browserDestination);
  preferences_.setValue(preferenceKeys::browserVisible, destination.has_value());
  if (old != destination) {
    librarySession_->renewRequest();
    if (discovery_) discovery_->schedule();
  }
  Q_EMIT pagesChanged();
}

void AppStore::setBrowsingTasks(bool browsing) {
  const bool old = std::exchange(browsingTasks_, browsing);
  preferences_.setValue(preferenceKeys::tasksVisible, browsing);
  if (old != browsing && discovery_) discovery_->schedule();
  Q_EMIT pagesChanged();
}

void AppStore::setPinnedWorkspaceIDs(std::vector<QString> ids) {
  pinnedWorkspaceIDs_ = std::move(ids);
  setPreferenceStrings(preferences_, preferenceKeys::pinnedWorkspaceIDs, pinnedWorkspaceIDs_);
  Q_EMIT sidebarChanged();
}

void AppStore::setSidebarHistory(SidebarHistory history) {
  sidebarHistory_ = std::move(history);
  sidebarHistory_.write(preferences_);
  Q_EMIT sidebarChanged();
}

void AppStore::setNotice(std::optional<QString> notice) {
  if (notice_ == notice) return;
  notice_ = std::move(notice);
  Q_EMIT noticeChanged();
}

void AppStore::setStorageError(std::optional<QString> message, bool captureOnly, std::optional<QString> detail) {
  if (!message) detail.reset();
  const bool changed = storageError_ != message || (message && captureOnlyError_ != captureOnly) ||
                       storageErrorDetail_ != detail;
  storageError_ = std::move(message);
  storageErrorDetail_ = std::move(detail);
  captureOnlyError_ = storageError_ && captureOnly;
  if (changed) Q_EMIT storageErrorChanged();
}

// ---- canvas selection ----

void AppStore::setSelectedCard(std::optional<ContentRef> card) {
  const std::optional<ContentRef> old = std::exchange(selectedCard_, std::move(card));
  if (selectedConnection_) setSelectedConnection(std::nullopt);
  if (old == selectedCard_) return;
  Q_EMIT selectionChanged();
  if (const auto& workspaceID = archive_.session.workspaceID) {
    presentation_.workspaces[*workspaceID] = WorkspacePosition{selectedCard_};
    scheduleSave();
  }
}

void AppStore::setSelectedConnection(std::optional<CanvasConnectionSelection> selection) {
  if (selectedConnection_ == selection) return;
  selectedConnection_ = std::move(selection);
  Q_EMIT selectionChanged();
}

bool AppStore::connectionIsVisible(const Connection& connection) const {
  if (!archive_.session.onCanvas) return false;
  const Collection& library = archive_.collection;
  if (!library.connections.contains(connection.id())) return false;
  const std::optional<Workspace> current = workspace();
  if (!current) return false;
  auto placed = [&](const ContentRef& end) {
    return isAvailable(library, end) &&
           std::ranges::any_of(current->cards, [&](const Card& card) { return card.ref == end; });
  };
  return placed(connection.a) && placed(connection.b);
}

void AppStore::selectConnection(const Connection& connection, std::optional<QPointF> anchor) {
  if (showTrash_ || showSearch_ || showSettings_ || !connectionIsVisible(connection)) return;
  setSelectedCard(std::nullopt);
  setSelectedConnection(CanvasConnectionSelection{connection, anchor});
}

void AppStore::reconcileConnectionSelection() {
  if (selectedConnection_ && !connectionIsVisible(selectedConnection_->connection))
    setSelectedConnection(std::nullopt);
}

std::optional<ContentRef> AppStore::rememberedCard(const QString& workspaceID) const {
  const auto found = presentation_.workspaces.find(workspaceID);
  if (found == presentation_.workspaces.end() || !found->second.selected) return std::nullopt;
  if (!isAvailable(archive_.collection, *found->second.selected)) return std::nullopt;
  return found->second.selected;
}

// ---- editor requests and open editors ----

void AppStore::renewEditorFocusToken() {
  editorFocusToken_ = newIdentifier();
  Q_EMIT editorRequestsChanged();
}

void AppStore::setEditorReveal(std::optional<EditorRevealRequest> request) {
  if (editorReveal_ == request) return;
  editorReveal_ = std::move(request);
  Q_EMIT editorRequestsChanged();
}

void AppStore::registerEditor(OpenEditorSeam* editor) {
  if (editor && std::ranges::find(activeEditors_, editor) == activeEditors_.end()) activeEditors_.push_back(editor);
}

void AppStore::unregisterEditor(OpenEditorSeam* editor) { std::erase(activeEditors_, editor); }

void AppStore::captureOpenEditorPositions() {
  // An editor may record a position, which never changes this list; iterate a
  // copy all the same.
  const std::vector<OpenEditorSeam*> editors = activeEditors_;
  for (OpenEditorSeam* editor : editors) editor->captureReadingPosition(false);
}

void AppStore::commitOpenEditors() {
  const std::vector<OpenEditorSeam*> editors = activeEditors_;
  for (OpenEditorSeam* editor : editors) editor->commitMarkedText();
  renewEditingSession();
}

void AppStore::renewEditingSession() { editingSessionID_ = newIdentifier(); }

QString AppStore::activityDeviceID() {
  if (activityDeviceID_) return *activityDeviceID_;
  std::optional<QString> stored = preferenceString(preferences_, preferenceKeys::activityDeviceID);
  if (!stored || stored->isEmpty()) {
    stored = newIdentifier();
    preferences_.setValue(preferenceKeys::activityDeviceID, *stored);
  }
  activityDeviceID_ = stored;
  return *stored;
}

} // namespace velmora

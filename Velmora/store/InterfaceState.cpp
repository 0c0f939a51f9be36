/*
 * Compares, resets, loads and stores the window state held in InterfaceState. Two values, before
 * and after a change, drive both interfaceChanges, which sorts the differences into signal groups,
 * and writeInterfacePreferences, which touches only the stored keys whose fields moved. Loading is
 * split: readStoredInterface fills the fields wanted at creation, while the page beside the canvas
 * is read separately by storedBrowserDestination.
 */
#include "Velmora/store/InterfaceState.h"

#include "Velmora/store/Preferences.h"

#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/PreferenceValues.h"

namespace velmora {

// Each field of InterfaceState belongs to one group here. A new field must be added to one as
// well, or a change to it alone leaves any() false.
InterfaceChanges interfaceChanges(const InterfaceState& a, const InterfaceState& b) {
  InterfaceChanges changes;
  changes.pages = a.showSearch != b.showSearch || a.showSettings != b.showSettings ||
                  a.showNotionImport != b.showNotionImport || a.settingsPage != b.settingsPage ||
                  a.browserDestination != b.browserDestination || a.browsingTasks != b.browsingTasks ||
                  a.showLibrary != b.showLibrary || a.showTrash != b.showTrash ||
                  a.showEditorOutline != b.showEditorOutline;
  changes.sidebar = a.pinnedWorkspaceIDs != b.pinnedWorkspaceIDs || !(a.sidebarHistory == b.sidebarHistory);
  changes.selection = a.selectedCard != b.selectedCard || a.selectedConnection != b.selectedConnection;
  changes.notice = a.notice != b.notice || a.connectionRemovalUndo != b.connectionRemovalUndo ||
                   a.workspaceRemovalUndo != b.workspaceRemovalUndo || a.restoredWorkspaceID != b.restoredWorkspaceID ||
                   a.folderOffer != b.folderOffer;
  changes.editorRequests = a.editorFocusIntent != b.editorFocusIntent ||
                           a.editorReadingTarget != b.editorReadingTarget || a.editorFocusToken != b.editorFocusToken ||
                           a.editorReveal != b.editorReveal;
  changes.outline =
      a.editorCurrentHeadings != b.editorCurrentHeadings || a.outlineFocusRequested != b.outlineFocusRequested;
  return changes;
}

// The selected card, the sidebar's visibility and the outline panel keep their values.
void InterfaceState::uncoverContent() {
  editorReveal.reset();
  selectedConnection.reset();
  showSettings = false;
  browserDestination.reset();
  browsingTasks = false;
  showSearch = false;
  showTrash = false;
}

InterfaceState readStoredInterface(const Preferences& preferences) {
  namespace keys = preferenceKeys;
  // Fields not read below, such as `browserDestination` and `browsingTasks`, stay at their
  // defaults.
  InterfaceState state;
  state.showLibrary = preferenceBool(preferences, keys::libraryVisible).value_or(true);
  state.showEditorOutline = preferenceBool(preferences, keys::editorOutlineVisible).value_or(false);
  state.pinnedWorkspaceIDs = preferenceStrings(preferences, keys::pinnedWorkspaceIDs).value_or(std::vector<QString>{});
  state.sidebarHistory = SidebarHistory::read(preferences);
  return state;
}

void writeInterfacePreferences(Preferences& preferences, const InterfaceState& before, const InterfaceState& after) {
  namespace keys = preferenceKeys;
  if (before.showLibrary != after.showLibrary) preferences.setValue(keys::libraryVisible, after.showLibrary);
  if (before.showEditorOutline != after.showEditorOutline)
    preferences.setValue(keys::editorOutlineVisible, after.showEditorOutline);
  if (before.pinnedWorkspaceIDs != after.pinnedWorkspaceIDs)
    setPreferenceStrings(preferences, keys::pinnedWorkspaceIDs, after.pinnedWorkspaceIDs);
  if (!(before.sidebarHistory == after.sidebarHistory)) after.sidebarHistory.write(preferences);
  if (before.browserDestination != after.browserDestination) {
    if (after.browserDestination)
      preferences.setValue(keys::browserDestination, rawQString(rawString(*after.browserDestination)));
    else
      preferences.remove(keys::browserDestination);
    // Written on each change of destination. Going from history to none removes the name and
    // stores false here, so storedBrowserDestination then returns nothing without consulting the
    // older key.
    preferences.setValue(keys::browserVisible, after.browserDestination.has_value());
  }
  if (before.browsingTasks != after.browsingTasks) preferences.setValue(keys::tasksVisible, after.browsingTasks);
}

std::optional<BrowserDestination> storedBrowserDestination(const Preferences& preferences) {
  namespace keys = preferenceKeys;
  // An absent or unreadable value also differs from true, so it counts as no page.
  if (preferenceBool(preferences, keys::browserVisible) != true) return std::nullopt;
  // A stored name that matches no destination falls through to the older key, just as a missing
  // one does.
  if (auto stored = preferenceString(preferences, keys::browserDestination))
    if (auto destination = fromRawString<BrowserDestination>(stored->toStdString())) return destination;
  return preferenceBool(preferences, keys::libraryHistoryVisible).value_or(false) ? BrowserDestination::history
                                                                                  : BrowserDestination::library;
}

} // namespace velmora

#pragma once
// The window's state that is not library content, as one plain value: which
// page or overlay shows, the settings page, the sidebar's memory, the canvas
// selection, the notice with the actions it may offer, and the requests the
// store hands to editors. AppStore holds one and changes it through one path
// (AppStore::updateInterface), which compares the old and new value to decide
// what to announce, what to write to the preferences and which follow-up
// rules run.
//
// Part of it survives a relaunch in the preferences: `showLibrary`
// ("libraryVisible"), `showEditorOutline` ("editorOutlineVisible"),
// `pinnedWorkspaceIDs`, `sidebarHistory`, `browserDestination`
// ("browserDestination" and "browserVisible") and `browsingTasks`
// ("tasksVisible"). The selected card is remembered per workspace in the
// library's presentation instead.

#include "Velmora/store/SidebarHistory.h"
#include "Velmora/store/StoreValues.h"

#include "core/foundation/Timestamp.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora {

class Preferences;

// A folder offered beside the notice `notice`.
struct FolderOffer {
  QString notice;
  QString folder;

  friend bool operator==(const FolderOffer&, const FolderOffer&) = default;
};

// The connection removal a notice may still undo: the undo scope and the
// time of the entry that recorded it.
struct ConnectionRemovalUndo {
  QString key;
  Timestamp time;

  friend bool operator==(const ConnectionRemovalUndo&, const ConnectionRemovalUndo&) = default;
};

struct InterfaceState {
  // Pages and overlays.
  bool showSearch = false;
  bool showSettings = false;
  bool showNotionImport = false;
  SettingsPage settingsPage = SettingsPage::general;
  std::optional<BrowserDestination> browserDestination;
  bool browsingTasks = false;
  bool showLibrary = true;
  bool showTrash = false;
  bool showEditorOutline = false;

  // The sidebar's memory.
  std::vector<QString> pinnedWorkspaceIDs;
  SidebarHistory sidebarHistory;

  // The canvas selection.
  std::optional<ContentRef> selectedCard;
  std::optional<CanvasConnectionSelection> selectedConnection;

  // The notice and what its banner may offer.
  std::optional<QString> notice;
  std::optional<ConnectionRemovalUndo> connectionRemovalUndo;
  std::optional<Timestamp> workspaceRemovalUndo;
  std::optional<QString> restoredWorkspaceID;
  // A folder the banner offers to show while the notice that names it stands
  // (where recovery copies were kept).
  std::optional<FolderOffer> folderOffer;

  // Requests to editors: a fresh focus token asks the editor showing the
  // session's focused content to take focus as `editorFocusIntent` says.
  EditorFocusIntent editorFocusIntent = EditorFocusIntent::reading;
  std::optional<EditorReadingTarget> editorReadingTarget;
  QString editorFocusToken;
  std::optional<EditorRevealRequest> editorReveal;

  // The outline: the heading whose section the reader of each editor is in
  // (by editor key, "t:" or "b:" and the id; absent without one), and
  // whether the panel about to appear should take the keyboard.
  std::map<QString, QString> editorCurrentHeadings;
  bool outlineFocusRequested = false;

  bool browsingLibrary() const { return browserDestination == BrowserDestination::library; }
  // Closes every page and overlay over the canvas or the writing (settings,
  // library or history page, tasks, search, trash) and any request to reveal
  // a block or a selected connection.
  void uncoverContent();
  bool browsingHistory() const { return browserDestination == BrowserDestination::history; }

  friend bool operator==(const InterfaceState&, const InterfaceState&) = default;
};

// Which groups of fields differ; each group has its own signal on the store.
struct InterfaceChanges {
  bool pages = false;
  bool sidebar = false;
  bool selection = false;
  bool notice = false;
  bool editorRequests = false;
  bool outline = false;

  bool any() const { return pages || sidebar || selection || notice || editorRequests || outline; }
  friend bool operator==(const InterfaceChanges&, const InterfaceChanges&) = default;
};

InterfaceChanges interfaceChanges(const InterfaceState& before, const InterfaceState& after);

// The fields read as stored when a store is created ("libraryVisible",
// "editorOutlineVisible", "pinnedWorkspaceIDs", "sidebarHistory"); unreadable
// values give the defaults, and nothing is written back.
InterfaceState readStoredInterface(const Preferences& preferences);

// Writes the persisted fields that differ between the two values.
void writeInterfacePreferences(Preferences& preferences, const InterfaceState& before, const InterfaceState& after);

// The destination remembered for the page beside the canvas, when
// "browserVisible" is true: "browserDestination" when it names one, else the
// older "libraryHistoryVisible" (history when true, else library).
std::optional<BrowserDestination> storedBrowserDestination(const Preferences& preferences);

} // namespace velmora

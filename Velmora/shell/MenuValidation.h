#pragma once
// Which of the application's own menu items are enabled, and the titles some
// of them take, decided from one snapshot of the state they read. The
// snapshot (MenuState) is gathered once per validation pass; deciding an
// item is then a few comparisons, so validating the whole menu on every
// selection change costs what one snapshot costs.

#include "Velmora/shell/MenuTable.h"

#include <QString>

#include <optional>

class QWidget;

namespace velmora {

class AppStore;
class AppUpdates;
class EditorCommandTarget;
class NavigationHistory;
struct ContentRef;

struct MenuState {
  bool hasStore = false;
  bool readOnly = false;

  // The overlay pages; the content page is in front when none shows.
  bool showSearch = false;
  bool showSettings = false;
  bool showTrash = false;
  bool browsingTasks = false;
  bool browserShown = false;
  bool historyVisible = false;
  bool showEditorOutline = false;

  // The session.
  bool onCanvas = false;
  bool hasFocused = false;
  bool focusedIsBlock = false;
  bool focusedAvailable = false;
  // The thought that holds the focused content exists ...
  bool focusedThoughtFound = false;
  // ... and is in the Trash.
  bool focusedThoughtTrashed = false;
  bool focusedHasOutline = false;
  bool workspaceExists = false;
  bool workspaceSaved = false;

  bool canGoBack = false;
  bool canGoForward = false;
  bool hasUpdates = false;
  bool updatesCanCheck = false;

  // The store's undo and redo labels in the current scope.
  QString undoLabel;
  QString redoLabel;

  // The editor of the content in front, and its find bar.
  bool writingEditor = false;
  bool writingEditorHasFind = false;
  bool writingEditorHasMatches = false;

  // The widget with the keyboard: an editor text view that is editable and
  // has a text selection; a text field with its own undo.
  bool editorSelectionForLink = false;
  bool fieldResponder = false;
  bool fieldCanUndo = false;
  bool fieldCanRedo = false;

  bool contentPageInFront() const {
    return !showSearch && !showSettings && !showTrash && !browsingTasks && !browserShown;
  }

  friend bool operator==(const MenuState&, const MenuState&) = default;
};

struct MenuItemState {
  bool enabled = false;
  // The title the item takes; none keeps the table's.
  std::optional<QString> title;

  friend bool operator==(const MenuItemState&, const MenuItemState&) = default;
};

// For the items whose target is the application's own commands.
MenuItemState validateMenuItem(MenuCommand command, const MenuState& state);

// Where the snapshot comes from. Every pointer may be null: no store yet, no
// back/forward history, no updater, nothing with the keyboard.
struct MenuSources {
  const AppStore* store = nullptr;
  const NavigationHistory* navigation = nullptr;
  const AppUpdates* updates = nullptr;
  QWidget* focusWidget = nullptr;
};

MenuState menuState(const MenuSources& sources);

// The content the writing editor would show: the selected card on the
// canvas, else the focused content; none unless the content page is in
// front.
std::optional<ContentRef> writingEditorContent(const AppStore& store);
// The editor text view showing that content in the main window (not one
// editing a task), among the store's open editors; null when there is none.
EditorCommandTarget* writingEditor(const AppStore& store);

// A text field that keeps its own undo: a line edit, or a text view that is
// not a writing editor.
bool isFieldEditor(const QWidget* widget);

} // namespace velmora

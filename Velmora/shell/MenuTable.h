#pragma once
// The main menu as data: every menu, item, title, shortcut and target, in
// order. The menu bar is built from this table each time it is rebuilt, and
// tests read it to check titles and shortcuts.
//
// Shortcuts are in this desktop's form: Command is Ctrl, Option is Alt,
// Control is Meta, and an upper-cased key adds Shift.

#include <QKeySequence>
#include <QString>

#include <vector>

namespace velmora {

enum class MenuCommand {
  // Velmora
  about,
  checkForUpdates,
  settings,
  hide,
  quit,
  // File
  newThought,
  searchOrLink,
  saveWorkspace,
  renameThought,
  importNotion,
  trashCurrentItem,
  closeWindow,
  // Edit
  undo,
  redo,
  cut,
  copy,
  copyAsMarkdown,
  paste,
  pasteAsPlainText,
  selectAll,
  selectBlocks,
  duplicateBlocks,
  editorCommands,
  findInDocument,
  findNext,
  findPrevious,
  // Format
  bold,
  italic,
  inlineCode,
  underline,
  strikethrough,
  textColor,
  highlight,
  clearFormatting,
  editLink,
  showLinkTitles,
  turnInto,
  // View
  toggleSidebar,
  showTasks,
  showLibrary,
  showHistory,
  back,
  forward,
  showOutline,
  exploreConnections,
  toggleFullScreen,
  // Window
  minimize,
  zoom,
};

// Who answers an item: the application's own commands over the store, the
// widget that has the keyboard (the editor's text view, a text field), the
// window, or the application object.
enum class MenuTarget { delegate, focus, window, application };

struct MenuItemSpec {
  // False for a separator; the other fields are then empty.
  bool item = true;
  QString title;
  MenuCommand command = MenuCommand::about;
  QKeySequence shortcut;
  MenuTarget target = MenuTarget::delegate;
};

struct MenuSpec {
  QString title;
  std::vector<MenuItemSpec> items;
};

// The menu bar in order: Velmora, File, Edit, Format, View, Window. "Check
// for Updates…" is there only `withUpdates`.
std::vector<MenuSpec> mainMenuTable(bool withUpdates);

} // namespace velmora

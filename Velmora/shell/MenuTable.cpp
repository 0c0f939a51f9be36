/*
 * Describes the whole menu bar as plain values: menus in order, each with a title and its items,
 * shortcuts, targets and separators. mainMenuTable() builds a fresh list on each call and touches
 * no widget; MainMenu brings the real bar in line with it. The target decides who runs an item:
 * T::delegate goes to performMenuCommand(), T::focus to the widget with the keyboard, the rest to
 * the window or the application. MainMenu keeps its menus by title and its items by command, so a
 * title or a command may appear only once here.
 */
#include "Velmora/shell/MenuTable.h"

namespace velmora {

namespace {

using C = MenuCommand;
using T = MenuTarget;

// Titles are decoded as UTF-8 because several end in "…", which takes three bytes and would turn
// into three wrong characters if read as Latin-1.
MenuItemSpec item(const char* title, MenuCommand command, QKeySequence shortcut, MenuTarget target) {
  return MenuItemSpec{true, QString::fromUtf8(title), command, shortcut, target};
}

// The leading false marks a separator. Its command and target are only fillers, so a reader must
// test that flag first or it would take the line for a second About item.
MenuItemSpec separator() {
  return MenuItemSpec{false, {}, MenuCommand::about, {}, MenuTarget::delegate};
}

// The key and its modifiers arrive joined in one int, which makes a single chord, not keys pressed
// one after another.
QKeySequence keys(int combination) {
  return QKeySequence(combination);
}
// An empty sequence: the item has no shortcut and is chosen from the menu.
const QKeySequence none;

} // namespace

std::vector<MenuSpec> mainMenuTable(bool withUpdates) {
  // Held as ints so that `|` with a key gives a plain int for keys(). Ctrl+Shift+Z, for example,
  // is 0x04000000 | 0x02000000 | 0x5a = 0x0600005a. Each chord is used once in the table; Qt
  // treats a shortcut shared by two enabled actions as ambiguous and triggers neither.
  const int ctrl = Qt::CTRL, shift = Qt::SHIFT, alt = Qt::ALT;
  std::vector<MenuSpec> menus;

  MenuSpec application{QStringLiteral("Velmora"), {}};
  application.items.push_back(item("About Velmora", C::about, none, T::application));
  // The one item that depends on the argument. A later call with true puts it between About and
  // the separator, and everything else keeps its order.
  if (withUpdates) application.items.push_back(item("Check for Updates…", C::checkForUpdates, none, T::delegate));
  application.items.push_back(separator());
  application.items.push_back(item("Settings…", C::settings, keys(ctrl | Qt::Key_Comma), T::delegate));
  application.items.push_back(separator());
  application.items.push_back(item("Hide Velmora", C::hide, keys(ctrl | Qt::Key_H), T::window));
  application.items.push_back(item("Quit Velmora", C::quit, keys(ctrl | Qt::Key_Q), T::application));
  menus.push_back(std::move(application));

  // The titles are starting values, since MainMenu::validate() sets them from the current state.
  // The Trash item, for one, moves a saved workspace instead of a writing while the canvas shows.
  menus.push_back(
      MenuSpec{QStringLiteral("File"),
               {
                   item("New Thought", C::newThought, keys(ctrl | Qt::Key_N), T::delegate),
                   item("Search Thoughts and Workspaces", C::searchOrLink, keys(ctrl | Qt::Key_K), T::delegate),
                   item("Save Workspace", C::saveWorkspace, keys(ctrl | Qt::Key_S), T::delegate),
                   item("Rename Thought…", C::renameThought, none, T::delegate),
                   separator(),
                   item("Import from Notion…", C::importNotion, none, T::delegate),
                   separator(),
                   item("Move Writing to Trash…", C::trashCurrentItem, none, T::delegate),
                   separator(),
                   item("Close Window", C::closeWindow, keys(ctrl | Qt::Key_W), T::window),
               }});

  // Undo and Redo go to the application, unlike Cut, Copy and Paste, because undoOrRedo() has to
  // choose between a text field's own steps and the store's.
  menus.push_back(
      MenuSpec{QStringLiteral("Edit"),
               {
                   item("Undo", C::undo, keys(ctrl | Qt::Key_Z), T::delegate),
                   item("Redo", C::redo, keys(ctrl | shift | Qt::Key_Z), T::delegate),
                   separator(),
                   item("Cut", C::cut, keys(ctrl | Qt::Key_X), T::focus),
                   item("Copy", C::copy, keys(ctrl | Qt::Key_C), T::focus),
                   item("Copy as Markdown", C::copyAsMarkdown, keys(ctrl | shift | Qt::Key_C), T::focus),
                   item("Paste", C::paste, keys(ctrl | Qt::Key_V), T::focus),
                   item("Paste as Plain Text", C::pasteAsPlainText, keys(ctrl | alt | shift | Qt::Key_V), T::focus),
                   item("Select All", C::selectAll, keys(ctrl | Qt::Key_A), T::focus),
                   item("Select Blocks", C::selectBlocks, keys(ctrl | shift | Qt::Key_A), T::focus),
                   item("Duplicate Blocks", C::duplicateBlocks, keys(ctrl | Qt::Key_D), T::focus),
                   item("Editor Commands…", C::editorCommands, keys(ctrl | shift | Qt::Key_P), T::focus),
                   separator(),
                   item("Find in Document…", C::findInDocument, keys(ctrl | Qt::Key_F), T::delegate),
                   item("Find Next", C::findNext, keys(ctrl | Qt::Key_G), T::delegate),
                   item("Find Previous", C::findPrevious, keys(ctrl | shift | Qt::Key_G), T::delegate),
               }});

  // The link item has no shortcut of its own: Ctrl+K, on the search item in File, runs the same
  // edit when an editable editor has text selected.
  menus.push_back(MenuSpec{QStringLiteral("Format"),
                           {
                               item("Bold", C::bold, keys(ctrl | Qt::Key_B), T::focus),
                               item("Italic", C::italic, keys(ctrl | Qt::Key_I), T::focus),
                               item("Inline Code", C::inlineCode, keys(ctrl | Qt::Key_E), T::focus),
                               item("Underline", C::underline, keys(ctrl | Qt::Key_U), T::focus),
                               item("Strikethrough", C::strikethrough, keys(ctrl | shift | Qt::Key_S), T::focus),
                               item("Text Color…", C::textColor, none, T::focus),
                               item("Highlight…", C::highlight, none, T::focus),
                               item("Clear Formatting", C::clearFormatting, none, T::focus),
                               item("Add or Edit Link…", C::editLink, none, T::focus),
                               item("Show Link Titles", C::showLinkTitles, none, T::focus),
                               separator(),
                               item("Turn Into…", C::turnInto, keys(ctrl | Qt::Key_Slash), T::focus),
                           }});

  // Toggle Sidebar adds Alt because Ctrl+B alone is Bold, and Explore Connections adds Shift
  // because Ctrl+E is Inline Code. F11 is the only shortcut in the table without a modifier.
  menus.push_back(
      MenuSpec{QStringLiteral("View"),
               {
                   item("Toggle Sidebar", C::toggleSidebar, keys(ctrl | alt | Qt::Key_B), T::delegate),
                   item("Show Tasks", C::showTasks, none, T::delegate),
                   item("Show Library", C::showLibrary, keys(ctrl | shift | Qt::Key_L), T::delegate),
                   item("Show History", C::showHistory, none, T::delegate),
                   item("Back", C::back, keys(ctrl | Qt::Key_BracketLeft), T::delegate),
                   item("Forward", C::forward, keys(ctrl | Qt::Key_BracketRight), T::delegate),
                   separator(),
                   item("Show Outline", C::showOutline, keys(ctrl | shift | Qt::Key_O), T::delegate),
                   item("Explore Connections", C::exploreConnections, keys(ctrl | shift | Qt::Key_E), T::delegate),
                   item("Enter Full Screen", C::toggleFullScreen, keys(Qt::Key_F11), T::window),
               }});

  menus.push_back(MenuSpec{QStringLiteral("Window"),
                           {
                               item("Minimize", C::minimize, keys(ctrl | Qt::Key_M), T::window),
                               item("Zoom", C::zoom, none, T::window),
                           }});
  return menus;
}

} // namespace velmora

#pragma once
// The main window's menu bar, built from the menu table: rebuild() brings the
// bar in line with the table (at launch, and once the library is open and the
// updater exists). It does so in place: a menu or item made once stays for
// the bar's life, added, moved or taken out as the table says, and never
// destroyed, because a rebuild can come while one of them is open or running
// its key handler. Items of the application's own commands run performMenuCommand()
// and are validated by validateMenuItem(); the other items go to the widget
// that has the keyboard (the editor's text view through
// EditorCommandTarget, a text field through its own slots), to the window,
// or to the application.
//
// Validation runs when a menu is about to show, when the keyboard focus
// moves, and just before a chorded key is matched against the shortcuts, so
// a disabled item never blocks a shortcut that has become valid meanwhile.
// The store's changes (every keystroke makes one) are followed once they
// pause for kLibraryValidationMs, never on a key's way to the screen: what a
// person reaches (an opened menu, a shortcut) is validated anyway.
//
// No item runs a loop of its own: "About Velmora" opens over the window and
// returns at once, so the menu that chose it is done before anything else
// (the library's opening among them) runs.

#include "Velmora/shell/MenuTable.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <optional>
#include <vector>

#include <QMenuBar>

class QAction;
class QMenu;
class QMessageBox;

namespace velmora {

class AppStore;
class MenuHost;
struct MenuState;

class MainMenu final : public QObject {
  Q_OBJECT
public:
  explicit MainMenu(MenuHost& host, QObject* parent = nullptr);
  ~MainMenu() override;

  // Makes the bar the table says (the first time installing it on the
  // host's window), keeping every menu and item already made.
  void rebuild();
  // Enables and titles every item from the current state.
  void validate();
  // How long the store's changes pause before the items follow them.
  static constexpr int kLibraryValidationMs = 200;
  // A store change's validation is still to come.
  bool validationPending() const { return libraryValidation_.isActive(); }
  // Follows the store's change signals (once it exists).
  void observe(AppStore& store);

  QMenuBar* bar() const { return bar_; }
  // The item of a command in the current bar; null when it has none.
  QAction* action(MenuCommand command) const;
  // The menu titled `title` in the current bar; null when it has none.
  QMenu* menu(const QString& title) const;
  // The "About Velmora" panel while it shows.
  QMessageBox* aboutPanel() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // An item chosen, by its shortcut or the mouse; perform() runs it.
  void trigger(MenuCommand command);
  void perform(MenuCommand command);
  // The item whose shortcut `pressed` is, enabled or not.
  std::optional<MenuCommand> commandOf(const QKeySequence& pressed) const;
  // Hands `command` to the editor with the keyboard when a paste is under
  // way there (EditorCommandTarget::waitBehindPaste()): true when it waits.
  bool waitsBehindPaste(MenuCommand command);
  // A command that waited, validated and run as if chosen now.
  void runInItsTurn(MenuCommand command);
  bool enabledFor(MenuTarget target, MenuCommand command, const MenuState& state) const;
  // The menu titled `title` and the item of `item`, made the first time.
  QMenu* madeMenu(QMenuBar& bar, const QString& title);
  QAction* madeItem(QMenu& menu, const MenuItemSpec& item);
  void showAbout(QWidget* window);

  MenuHost& host_;
  QPointer<QMenuBar> bar_;
  struct Entry {
    QAction* action;
    MenuTarget target;
  };
  // The items of the current table.
  std::map<MenuCommand, Entry> actions_;
  // Every menu, item and separator made for the bar, in or out of it now.
  std::map<QString, QMenu*> menus_;
  std::map<MenuCommand, QAction*> items_;
  std::map<QMenu*, std::vector<QAction*>> separators_;
  QPointer<QMessageBox> about_;
  QPointer<AppStore> observed_;
  // Coalesces the validations the store's changes ask for.
  QTimer libraryValidation_;
  // The chord whose key press comes next and is dropped: its command
  // already waits behind a paste.
  std::optional<QKeyCombination> swallowedPress_;
};

// Runs an item that goes to the widget with the keyboard; false when that
// widget does not answer it.
bool performFocusCommand(MenuCommand command);
// Whether the widget with the keyboard answers the item now.
bool focusAnswers(MenuCommand command);

} // namespace velmora

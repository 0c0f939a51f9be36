#pragma once
// The main window's menu bar, built from the menu table: rebuild() replaces
// the whole bar (at launch, once the library is open, and once the updater
// exists). Items of the application's own commands run performMenuCommand()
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

#include "Velmora/shell/MenuTable.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>

class QAction;
#include <QMenuBar>

namespace velmora {

class AppStore;
class MenuHost;
struct MenuState;

class MainMenu final : public QObject {
  Q_OBJECT
public:
  explicit MainMenu(MenuHost& host, QObject* parent = nullptr);
  ~MainMenu() override;

  // Builds a new bar and installs it on the host's window.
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

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void trigger(MenuCommand command, MenuTarget target);
  bool enabledFor(MenuTarget target, MenuCommand command, const MenuState& state) const;

  MenuHost& host_;
  QPointer<QMenuBar> bar_;
  struct Entry {
    QAction* action;
    MenuTarget target;
  };
  std::map<MenuCommand, Entry> actions_;
  QPointer<AppStore> observed_;
  // Coalesces the validations the store's changes ask for.
  QTimer libraryValidation_;
};

// Runs an item that goes to the widget with the keyboard; false when that
// widget does not answer it.
bool performFocusCommand(MenuCommand command);
// Whether the widget with the keyboard answers the item now.
bool focusAnswers(MenuCommand command);

} // namespace velmora

#pragma once
// The application's own menu commands: what each item with the application
// as its target does to the store. They act only when their target exists
// (the validation keeps them disabled otherwise) and do nothing before the
// store does. GUI thread only.

#include "Velmora/shell/MenuTable.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreValues.h"
#endif

#include <optional>

class QMainWindow;

namespace velmora {

class AppStore;
class AppUpdates;
class NavigationHistory;
struct ContentRef;

// What the commands need of the application beyond the store: the window,
// the back/forward history, the updater, and the operations that take the
// application's dialogs and focus memory.
class MenuHost {
public:
  virtual ~MenuHost() = default;
  // Null until the library has opened.
  virtual AppStore* store() const = 0;
  virtual QMainWindow* window() const = 0;
  virtual const NavigationHistory* navigation() const = 0;
  virtual AppUpdates* updates() const = 0;
  // Abandons a pending window close and brings the window forward.
  virtual void bringForward() = 0;
  // The settings, optionally on a page (the one entry to them).
  virtual void openSettings(std::optional<SettingsPage> page) = 0;
  // Shows the search palette, remembering the editor focus.
  virtual void showSearch() = 0;
  virtual void newThought() = 0;
  virtual void traverse(bool forward) = 0;
  virtual void explore(const ContentRef& ref) = 0;
  // Asks, then moves the workspace to the Trash.
  virtual void requestTrashWorkspace(const QString& workspaceID) = 0;
  // Asks where needed, then moves the writing to the Trash.
  virtual void requestTrashWriting(const ContentRef& ref) = 0;
  virtual void quit() = 0;
};

// Runs an item whose target is the application's own commands.
void performMenuCommand(MenuHost& host, MenuCommand command);

} // namespace velmora

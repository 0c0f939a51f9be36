/*
 * Gives each new root view a maker for its tasks page. The store and task list are looked up when
 * the maker runs, and without either it makes no page. The extensions are copied into both
 * lambdas, so the caller's copy may go.
 */
#include "Velmora/shell/TaskScreenInstall.h"

#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ScreenSessions.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/views/TasksScreen.h"

namespace velmora {

void installTaskScreen(ShellApplication& shell, TaskScreenExtensions extensions) {
  QObject::connect(&shell, &ShellApplication::rootViewMade, &shell, [&shell, extensions](RootView* view) {
    view->setTasksView([&shell, extensions](QWidget* parent) -> QWidget* {
      AppStore* store = shell.store();
      TaskListSession* list = shell.sessions().tasks;
      if (!store || !list) return nullptr;
      return new TasksScreen(
          *store, *list, shell.appearance(), [&shell](const QString& id) { shell.openTaskFromList(id); }, extensions,
          parent);
    });
  });
}

} // namespace velmora

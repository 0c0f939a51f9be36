/*
 * Adds three window-wide shortcuts as actions owned by the main window; without a window at the
 * time of the call, nothing is added. The store, the task list and the focused editor are looked
 * up at each key press, so the actions keep working when those change. The composer key depends on
 * the tasks page showing, the other two on a task at the caret.
 */
#include "Velmora/shell/TaskComposeInstall.h"

#include "Velmora/editor/BlockTextView.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ScreenSessions.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/views/compose/CaretTask.h"
#include "Velmora/tasks/views/compose/QuickTaskEditor.h"
#include "Velmora/tasks/views/compose/TaskMovePicker.h"

#include <QAction>
#include <QApplication>

namespace velmora {

namespace {

// `open` is copied into the action's handler, as it is called long after this function returns. It
// runs only with a store, a focused text view and a task at its caret, so callers needn't check
// these.
void addTaskKey(ShellApplication& shell, const QString& name, const QKeySequence& key,
                const std::function<void(AppStore&, const QString& taskID, BlockTextView& view)>& open) {
  MainWindow* window = shell.window();
  if (!window) return;
  auto* action = new QAction(name, window);
  action->setObjectName(name);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, window, [&shell, open] {
    AppStore* store = shell.store();
    // Focus may be in any widget, and the cast gives null for one that isn't a text view; the key
    // then does nothing.
    auto* view = qobject_cast<BlockTextView*>(QApplication::focusWidget());
    const std::optional<QString> task = caretTask(view);
    if (!store || !view || !task) return;
    open(*store, *task, *view);
  });
  window->addAction(action);
}

} // namespace

void installTaskCompose(ShellApplication& shell) {
  // On the tasks screen: the composer opens with its field focused.
  if (MainWindow* window = shell.window()) {
    auto* compose = new QAction(QStringLiteral("New Task"), window);
    compose->setObjectName(QStringLiteral("task-compose"));
    compose->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    compose->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(compose, &QAction::triggered, window, [&shell] {
      AppStore* store = shell.store();
      TaskListSession* list = shell.sessions().tasks;
      // The shortcut works across the whole window, so this check is what limits it to the tasks
      // page.
      if (!store || !list || !store->interface().browsingTasks) return;
      list->startComposing();
    });
    window->addAction(compose);
  }
  addTaskKey(shell, QStringLiteral("task-move-to-thought"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
             [&shell](AppStore& store, const QString& taskID, BlockTextView& view) {
               TaskMovePicker::present(store, taskID, view.viewport(), shell.appearance(), view.cursorRect());
             });
  addTaskKey(shell, QStringLiteral("quick-task-sheet"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
             [&shell](AppStore& store, const QString& taskID, BlockTextView& view) {
               QuickTaskEditor::present(store, shell.sessions().tasks, taskID, view.window(), shell.appearance());
             });
}

} // namespace velmora

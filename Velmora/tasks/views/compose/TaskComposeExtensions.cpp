/*
 * Fills the tasks screen's extension hooks with three functions that take the store, list session
 * and appearance from the context of each call, so they keep nothing between calls.
 */
#include "Velmora/tasks/views/compose/TaskComposeExtensions.h"

#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/views/compose/QuickTaskEditor.h"
#include "Velmora/tasks/views/compose/TaskComposer.h"
#include "Velmora/tasks/views/compose/TaskMovePicker.h"

namespace velmora {

TaskScreenExtensions taskComposeExtensions() {
  TaskScreenExtensions extensions;
  extensions.makeComposer = [](const TaskScreenContext& context, QWidget* parent) -> QWidget* {
    return new TaskComposer(context.store, context.list, context.appearance, parent);
  };
  extensions.editQuickTask = [](const TaskScreenContext& context, const QString& taskID) {
    context.list.beginEditing(taskID);
    QuickTaskEditor::present(context.store, &context.list, taskID, context.screen, context.appearance);
  };
  extensions.moveTask = [](const TaskScreenContext& context, const QString& taskID, QWidget* row) {
    TaskMovePicker* picker =
        TaskMovePicker::present(context.store, taskID, row ? row : context.screen, context.appearance);
    // No picker was placed, so there is no closing to wait for and the focus token stays as it is.
    if (!picker) return;
    // Closed: the list takes the keyboard back.
    QObject::connect(picker, &QObject::destroyed, &context.list, [list = &context.list] { list->renewFocusToken(); });
  };
  return extensions;
}

} // namespace velmora

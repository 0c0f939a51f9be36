#pragma once
// What other parts of the program put into the tasks screen: the composer
// above the table, the quick editor of a standalone task and the picker
// that moves a task into a thought. Until one is given its button, key and
// menu item are absent.

#include "Velmora/controls/look/ControlPalette.h"

#include <QString>

#include <functional>

class QWidget;

namespace velmora {

class AppStore;
class TaskListSession;

struct TaskScreenContext {
  AppStore& store;
  TaskListSession& list;
  Appearance appearance;
  // The tasks screen (parent and anchor for pop-ups).
  QWidget* screen;
};

struct TaskScreenExtensions {
  // Shown above the table while the list is composing; made each time.
  std::function<QWidget*(const TaskScreenContext&, QWidget* parent)> makeComposer;
  // A standalone task's row opened (its pencil button, its menu, Return).
  std::function<void(const TaskScreenContext&, const QString& taskID)> editQuickTask;
  // "Move to thought…" on a row, beside which it opens.
  std::function<void(const TaskScreenContext&, const QString& taskID, QWidget* row)> moveTask;
};

} // namespace velmora

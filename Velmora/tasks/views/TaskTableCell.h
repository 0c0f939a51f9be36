#pragma once
// One row of the task table: the check box, the title (with the source line
// under it), the plan button titled with the date line, the open button and
// the heading above the row, placed from the row's measured layout inside a
// centred column. The table reuses cells for whatever rows are in view; a
// cell whose record and layout did not change takes only the new selection.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/tasks/views/TaskCellLayout.h"

#ifndef Q_MOC_RUN
#include "core/tasks/TaskRecord.h"
#endif

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;

namespace velmora {

class EditorControlButton;
class TaskRowActionButton;
class TaskTable;
class TaskTitleButton;

struct TaskCellState {
  TaskListPage page = TaskListPage::all;
  bool selected = false;
  bool readOnly = false;
  // Due before today and not done: the plan button's warning tint.
  bool overdue = false;
  // Standalone tasks have an open button ("Edit quick task") only when set.
  bool editsQuickTasks = false;
  // The menu offers "Move to thought…" only when set.
  bool moves = false;
};

class TaskTableCell final : public QWidget {
  Q_OBJECT
public:
  explicit TaskTableCell(Appearance appearance, QWidget* parent = nullptr);

  void configure(const TaskRecord& item, const TaskCellLayout& layout, const TaskCellState& state, TaskTable* owner);

  const std::optional<TaskRecord>& item() const { return item_; }
  const std::optional<TaskCellLayout>& metrics() const { return metrics_; }
  const TaskCellState& state() const { return state_; }
  bool hovered() const { return hovered_; }

  EditorControlButton* check() const { return check_; }
  TaskTitleButton* titleButton() const { return title_; }
  TaskRowActionButton* calendar() const { return calendar_; }
  TaskRowActionButton* openButton() const { return open_; }
  QLabel* heading() const { return heading_; }
  // Configurations that rebuilt the cell (not only its selection); for tests.
  int rebuilds() const { return rebuilds_; }

  // The row's context menu as it would show now (none without a row).
  QMenu* makeMenu(QWidget* parent);

  // Actions, also run by the buttons and the menu.
  void selectTask(Qt::KeyboardModifiers modifiers);
  void toggle();
  void open();
  void plan();
  void moveTask();
  void trashTask();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  void place();
  void updateHover(std::optional<QPointF> point);
  QRectF rowRect() const;

  Appearance appearance_;
  EditorControlButton* check_ = nullptr;
  TaskTitleButton* title_ = nullptr;
  TaskRowActionButton* calendar_ = nullptr;
  TaskRowActionButton* open_ = nullptr;
  QLabel* heading_ = nullptr;
  QPointer<TaskTable> owner_;
  std::optional<TaskRecord> item_;
  std::optional<TaskCellLayout> metrics_;
  TaskCellState state_;
  bool hovered_ = false;
  int rebuilds_ = 0;
};

// "Level 2, inside Parent. " for a subtask, else empty.
QString taskContextPrefix(const TaskRecord& item);

} // namespace velmora

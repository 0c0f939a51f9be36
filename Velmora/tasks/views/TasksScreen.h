#pragma once
// The tasks screen: the Today / All / Completed tabs, the filter field, the
// workspace and sort menus, the composer's place, the task table (or, once
// the rows are current and none shows, the empty state), and the bulk bar
// while two or more tasks are selected. It owns no task data: the list's
// state, rows and selection are the session's.
//
// While it exists it prepares rows whenever the library or the day changes
// (checked by a one-minute timer and when the application becomes active),
// writes the list state after every change, and holds the list's keys.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"
#include "Velmora/tasks/views/TaskScreenExtensions.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationSnapshots.h"

#include "core/tasks/TaskDay.h"
#endif

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class QHBoxLayout;
class QLabel;
class QMenu;
class QTimer;
class QVBoxLayout;

namespace velmora {

class AppStore;
class ControlButton;
class PageFilterField;
class PageTabs;
class TaskListKeyboard;
class TaskListSession;

class TaskRowPreparation;
class TaskTable;

class TasksScreen final : public QWidget {
  Q_OBJECT
public:
  // `open` opens a task from the list where it lives.
  TasksScreen(AppStore& store, TaskListSession& list, Appearance appearance, std::function<void(const QString&)> open,
              TaskScreenExtensions extensions = {}, QWidget* parent = nullptr);
  ~TasksScreen() override;

  // The minute timer's tick (and becoming active): a new day prepares rows.
  void tick();
  void refresh();

  PageTabs* tabs() const { return tabs_; }
  PageFilterField* filterField() const { return filter_; }
  ControlButton* workspaceButton() const { return workspace_; }
  ControlButton* sortButton() const { return sort_; }
  // Null while no rows show.
  TaskTable* table() const { return table_; }
  QWidget* keyView() const { return keyView_; }
  QWidget* composerSlot() const { return composerSlot_; }
  // The empty state's message and button (hidden unless shown).
  QLabel* emptyMessage() const { return emptyMessage_; }
  ControlButton* emptyButton() const { return emptyButton_; }
  QWidget* bulkBar() const { return bulkBar_; }
  QLabel* bulkCount() const { return bulkCount_; }
  ControlButton* bulkPlan() const { return bulkPlan_; }
  ControlButton* bulkComplete() const { return bulkComplete_; }
  ControlButton* bulkDeselect() const { return bulkDeselect_; }
  TaskPlannerPopover* bulkPlanner() const { return bulkPlanner_; }
  QTimer* minuteTimer() const { return minute_; }
  TaskRowPreparation& preparation() const { return *preparation_; }
  // The menus as they would open now.
  QMenu* makeWorkspaceMenu(QWidget* parent);
  QMenu* makeSortMenu(QWidget* parent);

protected:
  void showEvent(QShowEvent* event) override;

private:
  // What the screen is made of, top to bottom, and what it follows.
  void buildKeys(TaskListSession& list);
  QWidget* buildHeader(const TaskListSnapshot& state);
  void buildMenuButtons(QHBoxLayout* row, QWidget* controls);
  QWidget* buildComposerSlot();
  QWidget* buildContent();
  QWidget* buildBulkBar();
  void watchClock();
  void watchList(TaskListSession& list);
  void watchStore();

  TaskScreenContext context();
  void prepare();
  void rowsArrived();
  void refreshContent();
  void refreshBulkBar();
  void refreshComposer();
  void toggleBulkPlanner();
  void openTask(const QString& id);
  void editingChanged();

  AppStore& store_;
  QPointer<TaskListSession> list_;
  Appearance appearance_;
  std::function<void(const QString&)> open_;
  TaskScreenExtensions extensions_;
  std::unique_ptr<TaskRowPreparation> preparation_;
  TaskDay day_;
  QWidget* keyView_ = nullptr;
  TaskListKeyboard* keyboard_ = nullptr;
  PageTabs* tabs_ = nullptr;
  PageFilterField* filter_ = nullptr;
  ControlButton* workspace_ = nullptr;
  ControlButton* sort_ = nullptr;
  QWidget* composerSlot_ = nullptr;
  QPointer<QWidget> composer_;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  TaskTable* table_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyMessage_ = nullptr;
  ControlButton* emptyButton_ = nullptr;
  QWidget* bulkBar_ = nullptr;
  QLabel* bulkCount_ = nullptr;
  ControlButton* bulkPlan_ = nullptr;
  ControlButton* bulkComplete_ = nullptr;
  ControlButton* bulkDeselect_ = nullptr;
  QPointer<TaskPlannerPopover> bulkPlanner_;
  // The task the quick editor was open for, as last seen.
  std::optional<QString> editingID_;
  // The press that closed the planner on "Plan…" does not reopen it.
  bool plannerClosedByPress_ = false;
  QTimer* minute_ = nullptr;
  std::optional<std::int64_t> titleRevision_;
  QString workspaceTitle_;
  bool refreshing_ = false;
  bool refreshQueued_ = false;
  // The shown rows may differ from those the table last had.
  bool rowsDirty_ = true;
  std::tuple<TaskListPage, QString, std::optional<QString>, TaskListSort> shownFilters_;
};

} // namespace velmora

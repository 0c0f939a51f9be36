#pragma once
// The task table: a virtualised scroll area over the shown page's rows.
// Row heights live in a vector with prefix sums; only the rows in view have
// a cell, from a pool of recycled TaskTableCell widgets; the vertical scroll
// bar's value is the top of the view. A row's height is estimated from its
// title's length until the row comes into view (or a scroll is asked to
// show it), when its title is laid out: tens of thousands of rows are never
// laid out at once. Measuring rows in view moves only the rows below the
// top one, except at the end, where the view stays at the end.
//
// update() takes a complete description of what to show and redoes as
// little as it can: a new page, filter, workspace or sort starts again at
// the top; the same rows in the same order re-measure only the rows that
// changed (or whose heading did); anything else reloads and keeps the row
// that was at the top where it was. Layouts are cached per row index and,
// across reloads, per task and page (pruned above 3 × records + 32, emptied
// when the day or the width changes). The row at the top is recorded in the
// session so the screen reopens there.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"
#include "Velmora/tasks/views/TaskCellLayout.h"
#include "Velmora/tasks/views/TaskDateLines.h"
#include "Velmora/tasks/views/TaskTableCell.h"

#ifndef Q_MOC_RUN
#include "Velmora/tasks/TaskPageRows.h"

#include "core/tasks/TaskDay.h"
#include "core/tasks/TaskRecord.h"
#endif

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmora {

class AppStore;
class RemovalAlertPresenter;
class TaskListSession;

// What the table shows besides the rows themselves.
struct TaskRowsInput {
  TaskListPage page = TaskListPage::today;
  TaskDay day;
  QSet<QString> selected;
  bool readOnly = false;
  std::optional<QString> scrollRequest;
};

// What rows do beyond the store's own task operations; the screen fills them.
struct TaskRowHooks {
  // Opens the task where it lives (a standalone one in its editor).
  std::function<void(const QString&)> open;
  // Standalone tasks can be opened (their button and menu item show).
  bool editsQuickTasks = false;
  // Empty: no "Move to thought…". Given the row it was chosen on.
  std::function<void(const QString&, QWidget* row)> move;
};

class TaskTable final : public QAbstractScrollArea {
  Q_OBJECT
public:
  TaskTable(AppStore& store, TaskListSession& list, Appearance appearance, QWidget* parent = nullptr);
  ~TaskTable() override;

  void setHooks(TaskRowHooks hooks) { hooks_ = std::move(hooks); }
  // `page`: the shown page, its rows in order with distinct ids, shared with
  // the session, which patches them in place (`version` then changes and
  // the session names the rows patched). A caller that knows they are the
  // rows of the last update (only the selection or a flag changed) says so,
  // and the rows are not compared again.
  void update(std::shared_ptr<const TaskPage> page, std::uint64_t version, TaskRowsInput input,
              bool rowsMayDiffer = true);

  // ---- the table's API ----
  int rowCount() const { return static_cast<int>(page_->rows.size()); }
  // The cell showing the row, when it is in view.
  TaskTableCell* viewForRow(int row) const;
  // The row's measured height, or its estimate while it was never in view.
  int heightOfRow(int row) const;
  bool rowMeasured(int row) const;
  int topOfRow(int row) const;
  void noteHeightsChanged(const std::vector<int>& rows);
  // The smallest scroll that shows the whole row.
  void scrollRowToVisible(int row);
  // The row's top at the top of the view.
  void scrollToRow(const QString& id);
  // The row in view at the top and how far the view's top is into it.
  std::optional<std::pair<QString, int>> visibleAnchor() const;
  std::optional<int> rowAt(int y) const;

  const std::vector<TaskRecord>& items() const { return page_->rows; }
  const std::vector<std::optional<QString>>& headings() const { return headings_; }
  const std::optional<TaskRowsInput>& input() const { return input_; }
  const TaskCellLayout& cellLayout(int row);
  std::optional<QString> dateLabel(const TaskRecord& item);
  int measuredWidth() const { return measuredWidth_; }
  std::size_t cachedLayouts() const { return layoutCache_.size(); }
  // Layouts built (titles measured) since the table was made; for tests
  // and benchmarks.
  int layoutsBuilt() const { return layoutsBuilt_; }
  // Whole reloads of the rows.
  int reloads() const { return reloads_; }
  const std::optional<QString>& plannerID() const { return plannerID_; }
  TaskPlannerPopover* planner() const { return planner_; }

  // ---- row actions (cells call these) ----
  void selectTask(const QString& id, bool extend, bool range);
  void toggleTask(const QString& id);
  void openTask(const QString& id);
  void planTask(const QString& id, QWidget* anchor);
  void moveTask(const QString& id, QWidget* row);
  void trashTask(const QString& id);
  bool movesTasks() const { return static_cast<bool>(hooks_.move); }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void showEvent(QShowEvent* event) override;

private:
  struct Context {
    TaskListPage page;
    std::optional<QString> scope;
    QString query;
    TaskListSort sort;
    friend bool operator==(const Context&, const Context&) = default;
  };
  struct LayoutKey {
    QString id;
    TaskListPage page;
    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
  };
  struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& key) const noexcept {
      return qHash(key.id) * 31 + static_cast<std::size_t>(key.page);
    }
  };
  struct CachedLayout {
    TaskRecord item;
    TaskCellLayout layout;
    bool first = false;
  };

  void widthChanged(int width);
  void restore(const std::optional<std::pair<QString, int>>& anchor);
  void recordViewport();
  void performScrollRequest();
  void refreshVisibleRows();
  void recomputeTops(int from);
  // The width rows are laid out at: the measured one, at least 200.
  int layoutWidth() const;
  int estimatedHeight(int row) const;
  // Every row's estimated height, none measured.
  void estimateHeights();
  // Measures the rows in [from, to) not measured yet; the first whose
  // height changed, if any (tops not yet recomputed).
  std::optional<int> measureRows(int from, int to);
  void applyScrollRange();
  // Gives the rows in view their cells and places them.
  void layoutCells(bool reconfigure);
  void releaseCells();
  void configure(TaskTableCell& cell, int row);
  void setScroll(int value);
  int contentWidth() const;
  void closePlanner();

  AppStore& store_;
  QPointer<TaskListSession> list_;
  Appearance appearance_;
  TaskRowHooks hooks_;
  std::unique_ptr<RemovalAlertPresenter> removal_;
  std::optional<TaskRowsInput> input_;
  std::optional<Context> context_;
  std::shared_ptr<const TaskPage> page_ = std::make_shared<TaskPage>();
  std::uint64_t pageVersion_ = 0;
  std::vector<std::optional<QString>> headings_;
  std::unordered_map<int, TaskCellLayout> layouts_;
  std::unordered_map<LayoutKey, CachedLayout, LayoutKeyHash> layoutCache_;
  TaskDateLines dateLines_;
  std::vector<int> heights_;
  std::vector<char> measured_;
  TaskRowHeightEstimate estimate_;
  // Cells are being placed: a scroll the placing makes places nothing more.
  bool placing_ = false;
  // tops_[i] is the top of row i; tops_.back() the height of every row.
  std::vector<int> tops_{0};
  int measuredWidth_ = 0;
  bool applying_ = false;
  std::optional<QString> initialID_;
  std::optional<QString> pendingRequest_;
  QPointer<TaskPlannerPopover> planner_;
  std::optional<QString> plannerID_;
  std::unordered_map<int, TaskTableCell*> shown_;
  std::vector<TaskTableCell*> spare_;
  int layoutsBuilt_ = 0;
  int reloads_ = 0;
};

} // namespace velmora

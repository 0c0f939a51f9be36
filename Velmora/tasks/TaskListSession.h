#pragma once
// The task list's model: the saved list state, the prepared rows of the
// whole library and the rows each page shows, the selection with its anchor
// and lead, and the requests the screen's parts watch (focus, capture,
// scrolling, the row edited in place). It is the store's task list
// neighbour; the store installs `save` and `commitEditing` once it has read
// the stored state.
//
// Rows enter through accept() (prepared off the GUI thread, with their texts
// folded and, for the query of the moment, the shown page) and are patched
// in place by applyMetadataChange() after a step that only checked,
// unchecked or re-planned existing tasks. Each page's rows are filtered and
// ordered on demand and cached until what they depend on changes or a new
// wall-clock minute begins; the filter compares texts folded once per
// accepted set of rows.
//
// From a few thousand rows on, a page is made on a worker of the session's
// own, over the rows it shares with it: until the page comes, visible()
// keeps returning the rows shown last (shownQuery() says what they were made
// for), and rowsChanged() tells when the page is there. A page asked for
// again before the worker began on the older one replaces it, and an answer
// for a query, a minute or rows that moved on meanwhile is dropped.
//
// Operations that the user makes through the list save the state; keyboard
// moves, Escape and navigation restores do not. GUI thread only.

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationSnapshots.h"
#include "Velmora/store/StoreSeams.h"
#include "Velmora/tasks/TaskPageRows.h"

#include "core/dates/DateEnvironment.h"
#include "core/tasks/TaskDay.h"
#include "core/tasks/TaskRecord.h"
#endif

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class DelayedCall;
class DelayedCalls;
class TaskQueue;

class TaskListSession final : public QObject, public TaskListSeam {
  Q_OBJECT
public:
  // `dates` carries the clock; both must outlive the session.
  TaskListSession(DateEnvironment dates, DelayedCalls& delays, QObject* parent = nullptr);
  ~TaskListSession() override;

  // ---- state ----
  TaskListSnapshot state() const override { return state_; }
  // Assigns the state and runs its observers; saves nothing.
  void setState(TaskListSnapshot next);
  const std::vector<TaskRecord>& records() const { return rows_->records; }
  const QSet<QString>& retained() const { return retained_; }
  const std::optional<QString>& editingID() const { return editingID_; }
  const std::optional<QString>& scrollRequest() const { return scrollRequest_; }
  std::uint64_t focusToken() const { return focusToken_; }
  std::uint64_t captureToken() const { return captureToken_; }
  bool composing() const { return composing_; }
  void setComposing(bool composing);
  // "New task": the composer opens and asks for the keyboard; on Completed
  // the list first switches to All, where the new task will show.
  void startComposing();
  QString draft() const override { return draft_; }
  void setDraft(const QString& draft);
  std::optional<QString> destination() const override { return destination_; }
  void setDestination(const std::optional<QString>& thoughtID);
  const std::vector<QString>& plannerIDs() const { return plannerIDs_; }
  void setPlannerIDs(std::vector<QString> ids);
  const std::optional<std::int64_t>& preparedRevision() const { return preparedRevision_; }
  const std::optional<TaskDay>& preparedDay() const { return preparedDay_; }
  const std::optional<QString>& selectionAnchor() const { return anchor_; }
  const std::optional<QString>& selectionLead() const { return lead_; }
  const std::optional<QString>& viewportID() const { return viewportID_; }
  const DateEnvironment& dates() const { return dates_; }

  // The sort in effect on the shown page.
  TaskListSort sort() const { return state_.sort(); }
  // The shown page's rows, filtered and ordered; while its page is being
  // made on the worker, the rows shown before.
  const std::vector<TaskRecord>& visible() const;
  // The page whose rows visible() returned last, and the query it was made for.
  std::shared_ptr<const TaskPage> shownPage() const { return shown_; }
  const TaskPageQuery& shownQuery() const { return shownQuery_; }
  // Changes whenever visible() returns other rows or its rows are patched.
  std::uint64_t shownVersion() const { return shownVersion_; }
  // The ids of the shown page's rows patched in place after `version`.
  std::vector<QString> patchedSince(std::uint64_t version) const;
  // A page is being made on the worker for the list as it is now.
  bool pageUnderWay() const;
  // The list shows none of its rows yet: none were prepared, or their first
  // page is still being made on the worker.
  bool firstRowsPending() const;
  // What the shown page's rows depend on besides the rows and the moment.
  TaskPageQuery pageQuery() const;
  // Pages filtered and ordered on this thread so far; for tests and benchmarks.
  int pagesMade() const { return pagesMade_; }
  // Pages made on the worker and taken; for tests and benchmarks.
  int pagesTaken() const { return pagesTaken_; }
  // From how many rows on pages are made on the worker (tests set 0 or more
  // than they have).
  void setPagesOffThreadFrom(std::size_t rows) { offThreadFrom_ = rows; }
  // Whether rows must be prepared again: none yet, another revision, or a new day.
  bool needsRows(std::int64_t revision) const;

  // ---- operations ----
  void accept(std::vector<TaskRecord> rows, std::int64_t revision);
  // Rows prepared with their folded texts, and the page made from them for
  // the query then, kept if the query and minute are still those.
  void accept(TaskRowSet rows, std::int64_t revision, std::optional<PreparedTaskPage> page = std::nullopt);
  void setQuery(const QString& query);
  void setSort(TaskListSort sort);
  void moveSelection(int step, bool extending);
  void select(const QString& id, bool extend, bool range) override;
  // Escape: nothing selected, no write of its own.
  void clearSelection();
  // The task table's top row changed; saved 350 ms after the last change.
  void setViewport(const std::optional<QString>& id);
  // The table brought the requested row into view: the request ends unless
  // a newer one took its place.
  void scrollPerformed(const QString& id);
  // Writes the saved state (its scroll position the current viewport) now.
  void saveState() const { save(); }

  // ---- the store's neighbour ----
  void leaveList() override;
  void setScope(const std::optional<QString>& workspaceID) override;
  void setPage(TaskListPage page) override;
  void revealTask(const QString& taskID) override;
  void renewFocusToken() override;
  // The capture field takes the keyboard.
  void renewCaptureToken();
  bool restoreSavedState(const QByteArray& json) override;
  void setCommitEditing(std::function<void()> commit) override { commitEditing_ = std::move(commit); }
  void setSave(std::function<void(QByteArray)> save) override { save_ = std::move(save); }
  void applyMetadataChange(const HistoryEntry& entry, const Collection& library, std::int64_t from,
                           std::int64_t to) override;
  TaskListSnapshot snapshot() const override;
  void restore(const TaskListSnapshot& snapshot) override;
  void reset() override;
  std::vector<QString> selectableVisibleIDs() const override;
  void retain(const std::vector<QString>& ids) override;
  void taskCreated(const QString& id) override;
  void beginEditing(const QString& id) override;
  void endEditing();
  std::optional<QString> movedTaskNotice() const override { return movedTaskNotice_; }
  std::optional<Timestamp> movedTaskHistoryID() const override { return movedTaskHistoryID_; }
  void forgetMovedTask() override;
  void recordMovedTask(const QString& notice, std::optional<Timestamp> historyID) override;

Q_SIGNALS:
  // The saved state changed.
  void stateChanged();
  // What the pages show may have changed (rows, retained rows, filters).
  void rowsChanged();
  // A request changed: focus, capture, scrolling, editing, composing, planning.
  void requestsChanged();

private:
  using Page = std::shared_ptr<TaskPage>;
  struct PageRequest {
    TaskPageQuery query;
    std::int64_t minute = 0;
    std::uint64_t rowsVersion = 0;
    friend bool operator==(const PageRequest&, const PageRequest&) = default;
  };

  void setRecords(TaskRowSet rows);
  // The rows are about to change in place: a worker reading them keeps its own.
  void detachRows();
  // The page is the one shown from now on.
  const std::vector<TaskRecord>& show(const Page& page, const TaskPageQuery& query) const;
  void requestPage(PageRequest request, Timestamp now) const;
  void pageArrived(const PageRequest& request, Page page);
  // Only selected rows still listed, and not for context, stay selected.
  void pruneSelection();
  void setRetained(QSet<QString> retained);
  void dropPages() const;
  // The query of a page under the list's filters now.
  TaskPageQuery queryFor(TaskListPage page) const;
  // A row patched from `before` to `after`: a page it neither joins nor
  // leaves nor moves on gets the new row in place, any other is dropped.
  void patchPages(const TaskRecord& before, const TaskRecord& after, Timestamp now) const;
  void selectRange(const QString& target, const std::vector<QString>& ids);
  void clearViewport();
  void save() const;
  void scheduleScrollSave();
  void commit() const;

  DateEnvironment dates_;
  DelayedCalls& delays_;

  TaskListSnapshot state_;
  std::shared_ptr<TaskRowSet> rows_ = std::make_shared<TaskRowSet>();
  // Bumped whenever rows_ changes: a page made from older rows is stale.
  std::uint64_t rowsVersion_ = 0;
  QSet<QString> retained_;
  std::optional<QString> editingID_;
  std::optional<QString> scrollRequest_;
  std::uint64_t focusToken_ = 0;
  bool composing_ = false;
  std::uint64_t captureToken_ = 0;
  QString draft_;
  std::optional<QString> destination_;
  std::vector<QString> plannerIDs_;
  std::function<void(QByteArray)> save_;
  std::function<void()> commitEditing_;
  std::optional<std::int64_t> preparedRevision_;
  std::optional<TaskDay> preparedDay_;
  mutable std::map<TaskListPage, Page> cachedPages_;
  mutable std::optional<std::int64_t> cachedMinute_;
  mutable int pagesMade_ = 0;
  int pagesTaken_ = 0;
  mutable Page shown_ = std::make_shared<TaskPage>();
  mutable TaskPageQuery shownQuery_;
  mutable std::uint64_t shownVersion_ = 0;
  // The shown page's rows patched in place, with the version each made.
  mutable std::vector<std::pair<std::uint64_t, QString>> patched_;
  std::size_t offThreadFrom_ = 5000;
  // The page asked of the worker last; the worker skips any older one.
  mutable std::optional<PageRequest> requested_;
  mutable std::shared_ptr<std::atomic<std::uint64_t>> latestRequest_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  // The selection waits for the page of newly accepted rows to be pruned.
  bool pruneWhenShown_ = false;
  std::optional<QString> anchor_;
  std::optional<QString> lead_;
  std::optional<QString> viewportID_;
  std::unique_ptr<DelayedCall> scrollSave_;
  std::optional<QString> movedTaskNotice_;
  std::optional<Timestamp> movedTaskHistoryID_;
  // Last: joined before anything its work's answers would touch goes.
  mutable std::unique_ptr<TaskQueue> worker_;
};

} // namespace velmora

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

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class DelayedCall;
class DelayedCalls;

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
  const std::vector<TaskRecord>& records() const { return rows_.records; }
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
  // The shown page's rows, filtered and ordered.
  const std::vector<TaskRecord>& visible() const;
  // What the shown page's rows depend on besides the rows and the moment.
  TaskPageQuery pageQuery() const;
  // Pages filtered and ordered on this thread so far; for tests and benchmarks.
  int pagesMade() const { return pagesMade_; }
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
  void setRecords(TaskRowSet rows);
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
  TaskRowSet rows_;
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
  mutable std::map<TaskListPage, std::vector<TaskRecord>> cachedPages_;
  mutable std::optional<std::int64_t> cachedMinute_;
  mutable int pagesMade_ = 0;
  std::optional<QString> anchor_;
  std::optional<QString> lead_;
  std::optional<QString> viewportID_;
  std::unique_ptr<DelayedCall> scrollSave_;
  std::optional<QString> movedTaskNotice_;
  std::optional<Timestamp> movedTaskHistoryID_;
};

} // namespace velmora

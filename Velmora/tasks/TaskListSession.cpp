#include "Velmora/tasks/TaskListSession.h"

#include "Velmora/store/DelayedCalls.h"
#include "Velmora/tasks/TaskListSavedState.h"
#include "Velmora/tasks/TaskOrdering.h"

#include "core/tasks/TaskCalendar.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr std::chrono::milliseconds kScrollSaveDelay{350};

// Only the checked flag and the task data differ, and neither the kind,
// the standalone flag nor the creation date.
bool onlyTaskDataChanged(const ObjectChange<Block>& change) {
  if (!change.before || !change.after) return false;
  const Block& before = *change.before;
  const Block& after = *change.after;
  if (before.kind != BlockKind::todo || after.kind != BlockKind::todo) return false;
  Block a = before;
  Block b = after;
  a.checked = b.checked = false;
  a.task.reset();
  b.task.reset();
  if (!(a == b)) return false;
  const bool standaloneBefore = before.task && before.task->standalone;
  const bool standaloneAfter = after.task && after.task->standalone;
  if (standaloneBefore != standaloneAfter) return false;
  const bool createdBefore = before.task && before.task->created;
  const bool createdAfter = after.task && after.task->created;
  if (createdBefore != createdAfter) return false;
  return !createdBefore || *before.task->created == *after.task->created;
}

} // namespace

TaskListSession::TaskListSession(DateEnvironment dates, DelayedCalls& delays, QObject* parent)
    : QObject(parent), dates_(std::move(dates)), delays_(delays) {}

TaskListSession::~TaskListSession() = default;

// ---- state ----

void TaskListSession::setState(TaskListSnapshot next) {
  if (next == state_) return;
  const TaskListSnapshot old = std::exchange(state_, std::move(next));
  if (state_.selected.isEmpty()) {
    anchor_.reset();
    lead_.reset();
  }
  if (old.scrollID != state_.scrollID) viewportID_ = state_.scrollID;
  const bool filters = old.workspaceID != state_.workspaceID || old.query != state_.query ||
                       old.todaySort != state_.todaySort || old.allSort != state_.allSort;
  if (filters) dropPages();
  Q_EMIT stateChanged();
  if (filters || old.page != state_.page) Q_EMIT rowsChanged();
}

void TaskListSession::setComposing(bool composing) {
  if (composing_ == composing) return;
  composing_ = composing;
  Q_EMIT requestsChanged();
}

void TaskListSession::startComposing() {
  if (state_.page == TaskListPage::completed) setPage(TaskListPage::all);
  setComposing(true);
  renewCaptureToken();
}

void TaskListSession::setDraft(const QString& draft) {
  if (draft_ == draft) return;
  draft_ = draft;
  Q_EMIT requestsChanged();
}

void TaskListSession::setDestination(const std::optional<QString>& thoughtID) {
  if (destination_ == thoughtID) return;
  destination_ = thoughtID;
  Q_EMIT requestsChanged();
}

void TaskListSession::setPlannerIDs(std::vector<QString> ids) {
  if (plannerIDs_ == ids) return;
  plannerIDs_ = std::move(ids);
  Q_EMIT requestsChanged();
}

void TaskListSession::setRecords(TaskRowSet rows) {
  rows_ = std::move(rows);
  dropPages();
  Q_EMIT rowsChanged();
}

void TaskListSession::setRetained(QSet<QString> retained) {
  if (retained == retained_) return;
  retained_ = std::move(retained);
  dropPages();
  Q_EMIT rowsChanged();
}

void TaskListSession::dropPages() const {
  cachedPages_.clear();
}

// ---- rows ----

const std::vector<TaskRecord>& TaskListSession::visible() const {
  const Timestamp now = dates_.now();
  const std::int64_t minute = taskPageMinute(now);
  if (cachedMinute_ != minute) {
    dropPages();
    cachedMinute_ = minute;
  }
  auto found = cachedPages_.find(state_.page);
  if (found == cachedPages_.end()) {
    found = cachedPages_.emplace(state_.page, taskPage(rows_, pageQuery(), now, dates_)).first;
    ++pagesMade_;
  }
  return found->second;
}

TaskPageQuery TaskListSession::pageQuery() const {
  return queryFor(state_.page);
}

TaskPageQuery TaskListSession::queryFor(TaskListPage page) const {
  TaskListSnapshot onPage = state_;
  onPage.page = page;
  return {page, state_.query, state_.workspaceID, onPage.sort(), retained_};
}

void TaskListSession::patchPages(const TaskRecord& before, const TaskRecord& after, Timestamp now) const {
  const TaskDay current = taskDay(now, dates_.currentCalendar());
  for (auto page = cachedPages_.begin(); page != cachedPages_.end();) {
    const TaskPageQuery query = queryFor(page->first);
    if (onTaskPage(before, query, now, current, dates_) != onTaskPage(after, query, now, current, dates_) ||
        !TaskOrdering::sameKey(before, after, query.page, query.sort, now, dates_)) {
      page = cachedPages_.erase(page);
      continue;
    }
    const auto row = std::ranges::find_if(page->second, [&](const TaskRecord& r) { return r.id() == after.id(); });
    if (row != page->second.end()) {
      const bool context = row->isContext;
      *row = after;
      row->isContext = context;
    }
    ++page;
  }
}

bool TaskListSession::needsRows(std::int64_t revision) const {
  return preparedRevision_ != revision || preparedDay_ != today(dates_);
}

std::vector<QString> TaskListSession::selectableVisibleIDs() const {
  std::vector<QString> ids;
  for (const TaskRecord& row : visible())
    if (!row.isContext) ids.push_back(row.id());
  return ids;
}

// ---- operations ----

void TaskListSession::accept(std::vector<TaskRecord> rows, std::int64_t revision) {
  accept(TaskRowSet::make(std::move(rows)), revision);
}

void TaskListSession::accept(TaskRowSet rows, std::int64_t revision, std::optional<PreparedTaskPage> page) {
  setRecords(std::move(rows));
  preparedRevision_ = revision;
  QSet<QString> retained = retained_;
  retained.removeIf([&](const QString& id) { return !rows_.index.contains(id); });
  setRetained(std::move(retained));
  if (page && page->query == pageQuery() && page->minute == taskPageMinute(dates_.now())) {
    cachedMinute_ = page->minute;
    cachedPages_.insert_or_assign(state_.page, std::move(page->rows));
  }
  bool requests = false;
  if (editingID_ && !rows_.index.contains(*editingID_)) editingID_.reset(), requests = true;
  if (scrollRequest_ && !rows_.index.contains(*scrollRequest_)) scrollRequest_.reset(), requests = true;
  if (requests) Q_EMIT requestsChanged();
  // Only selected rows still listed, and not for context, stay selected.
  TaskListSnapshot next = state_;
  if (!next.selected.isEmpty()) {
    QSet<QString> allowed;
    for (const TaskRecord& row : visible())
      if (!row.isContext && next.selected.contains(row.id())) allowed.insert(row.id());
    next.selected = std::move(allowed);
  }
  preparedDay_ = today(dates_);
  if (next != state_) {
    setState(std::move(next));
    save();
  }
}

void TaskListSession::setQuery(const QString& query) {
  if (query == state_.query) return;
  leaveList();
  TaskListSnapshot next = state_;
  next.query = query;
  setState(std::move(next));
  clearViewport();
  save();
}

void TaskListSession::setSort(TaskListSort sort) {
  if (state_.page == TaskListPage::completed || sort == this->sort()) return;
  commit();
  TaskListSnapshot next = state_;
  (state_.page == TaskListPage::today ? next.todaySort : next.allSort) = sort;
  setState(std::move(next));
  clearViewport();
  renewFocusToken();
  save();
}

void TaskListSession::selectRange(const QString& target, const std::vector<QString>& ids) {
  const auto position = [&](const QString& id) { return std::ranges::find(ids, id); };
  std::optional<QString> anchor;
  if (anchor_ && position(*anchor_) != ids.end() && state_.selected.contains(*anchor_)) anchor = anchor_;
  if (!anchor)
    for (const QString& id : ids)
      if (state_.selected.contains(id)) {
        anchor = id;
        break;
      }
  if (!anchor) anchor = target;
  auto from = position(*anchor);
  auto to = position(target);
  if (from == ids.end() || to == ids.end()) return;
  if (to < from) std::swap(from, to);
  TaskListSnapshot next = state_;
  next.selected = QSet<QString>(from, to + 1);
  setState(std::move(next));
  anchor_ = anchor;
  lead_ = target;
}

void TaskListSession::select(const QString& id, bool extend, bool range) {
  const std::vector<TaskRecord>& rows = visible();
  const auto row = std::ranges::find_if(rows, [&](const TaskRecord& r) { return r.id() == id; });
  if (row == rows.end() || row->isContext) return;
  renewFocusToken();
  const std::vector<QString> ids = selectableVisibleIDs();
  if (range) {
    selectRange(id, ids);
  } else if (extend) {
    TaskListSnapshot next = state_;
    const bool adding = !next.selected.contains(id);
    if (adding)
      next.selected.insert(id);
    else
      next.selected.remove(id);
    setState(std::move(next));
    if (adding) {
      anchor_ = lead_ = id;
    } else {
      anchor_.reset();
      lead_.reset();
      for (const QString& candidate : ids)
        if (state_.selected.contains(candidate)) {
          anchor_ = lead_ = candidate;
          break;
        }
    }
  } else {
    TaskListSnapshot next = state_;
    next.selected = {id};
    setState(std::move(next));
    anchor_ = lead_ = id;
  }
  save();
}

void TaskListSession::clearSelection() {
  TaskListSnapshot next = state_;
  next.selected.clear();
  setState(std::move(next));
}

void TaskListSession::moveSelection(int step, bool extending) {
  const std::vector<QString> ids = selectableVisibleIDs();
  if (ids.empty()) return;
  const auto count = static_cast<std::ptrdiff_t>(ids.size());
  std::optional<std::ptrdiff_t> current;
  if (lead_ && state_.selected.contains(*lead_))
    if (const auto at = std::ranges::find(ids, *lead_); at != ids.end()) current = at - ids.begin();
  if (!current)
    for (std::ptrdiff_t i = 0; i < count; ++i)
      if (state_.selected.contains(ids[static_cast<std::size_t>(i)])) {
        current = i;
        break;
      }
  std::ptrdiff_t target = current ? *current + step : (step <= 0 ? count + step : step - 1);
  target = std::clamp<std::ptrdiff_t>(target, 0, count - 1);
  const QString& id = ids[static_cast<std::size_t>(target)];
  if (extending) {
    selectRange(id, ids);
  } else {
    TaskListSnapshot next = state_;
    next.selected = {id};
    setState(std::move(next));
    anchor_ = lead_ = id;
  }
  scrollRequest_ = id;
  Q_EMIT requestsChanged();
}

void TaskListSession::setViewport(const std::optional<QString>& id) {
  if (viewportID_ == id) return;
  viewportID_ = id;
  scheduleScrollSave();
}

void TaskListSession::scrollPerformed(const QString& id) {
  if (scrollRequest_ != id) return;
  scrollRequest_.reset();
  Q_EMIT requestsChanged();
}

void TaskListSession::scheduleScrollSave() {
  scrollSave_ = delays_.after(kScrollSaveDelay, [this] {
    // Dropping the handle ends this call's own timer; the save runs after.
    auto finished = std::move(scrollSave_);
    save();
  });
}

void TaskListSession::clearViewport() {
  TaskListSnapshot next = state_;
  next.scrollID.reset();
  setState(std::move(next));
  viewportID_.reset();
  if (scrollRequest_) {
    scrollRequest_.reset();
    Q_EMIT requestsChanged();
  }
}

void TaskListSession::save() const {
  if (!save_) return;
  if (std::optional<QByteArray> encoded = encodeTaskListState(snapshot())) save_(*encoded);
}

void TaskListSession::commit() const {
  if (commitEditing_) commitEditing_();
}

// ---- the store's neighbour ----

void TaskListSession::leaveList() {
  commit();
  setRetained({});
  if (editingID_) {
    editingID_.reset();
    Q_EMIT requestsChanged();
  }
  TaskListSnapshot next = state_;
  next.selected.clear();
  setState(std::move(next));
}

void TaskListSession::setScope(const std::optional<QString>& workspaceID) {
  if (state_.workspaceID == workspaceID) return;
  TaskListSnapshot next = state_;
  next.workspaceID = workspaceID;
  setState(std::move(next));
  setDestination(std::nullopt);
  leaveList();
  clearViewport();
  renewFocusToken();
  save();
}

void TaskListSession::setPage(TaskListPage page) {
  if (state_.page == page) return;
  TaskListSnapshot next = state_;
  next.page = page;
  setState(std::move(next));
  leaveList();
  clearViewport();
  renewFocusToken();
  save();
}

void TaskListSession::revealTask(const QString& taskID) {
  TaskListSnapshot next = state_;
  next.query.clear();
  next.selected = {taskID};
  setState(std::move(next));
  anchor_ = lead_ = taskID;
  scrollRequest_ = taskID;
  composing_ = false;
  Q_EMIT requestsChanged();
  save();
}

void TaskListSession::renewFocusToken() {
  ++focusToken_;
  Q_EMIT requestsChanged();
}

void TaskListSession::renewCaptureToken() {
  ++captureToken_;
  Q_EMIT requestsChanged();
}

bool TaskListSession::restoreSavedState(const QByteArray& json) {
  std::optional<TaskListSnapshot> decoded = decodeTaskListState(json);
  if (!decoded) return false;
  setState(std::move(*decoded));
  viewportID_ = state_.scrollID;
  return true;
}

void TaskListSession::applyMetadataChange(const HistoryEntry& entry, const Collection& library, std::int64_t from,
                                          std::int64_t to) {
  if (preparedRevision_ != from) return;
  if (!entry.thoughts.empty() || !entry.connections.empty() || !entry.workspaces.empty() ||
      !entry.trashBlocks.empty() || (entry.blockLocations && !entry.blockLocations->empty()))
    return;
  if (!std::ranges::all_of(entry.blocks, onlyTaskDataChanged)) return;
  bool patched = false;
  const Timestamp now = dates_.now();
  for (const ObjectChange<Block>& change : entry.blocks) {
    const auto at = rows_.index.constFind(change.key);
    if (at == rows_.index.cend()) continue;
    if (const Block* block = library.blocks.find(change.key)) {
      TaskRecord& row = rows_.records[*at];
      const TaskRecord before = row;
      row.block = *block;
      patchPages(before, row, now);
      patched = true;
    }
  }
  preparedRevision_ = to;
  if (patched) Q_EMIT rowsChanged();
}

TaskListSnapshot TaskListSession::snapshot() const {
  TaskListSnapshot saved = state_;
  saved.scrollID = viewportID_;
  return saved;
}

void TaskListSession::restore(const TaskListSnapshot& snapshot) {
  scrollSave_.reset();
  setState(snapshot);
  viewportID_ = snapshot.scrollID;
  setRetained({});
}

void TaskListSession::reset() {
  scrollSave_.reset();
  setState(TaskListSnapshot{});
  viewportID_.reset();
  setRecords({});
  preparedRevision_.reset();
  preparedDay_.reset();
  setRetained({});
  editingID_.reset();
  scrollRequest_.reset();
  draft_.clear();
  composing_ = false;
  plannerIDs_.clear();
  anchor_.reset();
  lead_.reset();
  movedTaskNotice_.reset();
  movedTaskHistoryID_.reset();
  Q_EMIT requestsChanged();
}

void TaskListSession::retain(const std::vector<QString>& ids) {
  QSet<QString> next = retained_;
  std::vector<QString> added;
  for (const QString& id : ids)
    if (!next.contains(id)) {
      next.insert(id);
      added.push_back(id);
    }
  if (added.empty()) return;
  // A page that lists every newly kept row already, not for context, stays
  // as it is: keeping a row it shows changes nothing on it.
  std::map<TaskListPage, std::vector<TaskRecord>> unchanged;
  for (auto& [page, rows] : cachedPages_) {
    const bool listsAll = std::ranges::all_of(added, [&](const QString& id) {
      return std::ranges::any_of(rows, [&](const TaskRecord& row) { return !row.isContext && row.id() == id; });
    });
    if (listsAll) unchanged.emplace(page, std::move(rows));
  }
  setRetained(std::move(next));
  cachedPages_ = std::move(unchanged);
}

void TaskListSession::taskCreated(const QString& id) {
  TaskListSnapshot next = state_;
  next.query.clear();
  setState(next);
  draft_.clear();
  next.selected = {id};
  setState(std::move(next));
  scrollRequest_ = id;
  ++captureToken_;
  Q_EMIT requestsChanged();
  save();
}

void TaskListSession::beginEditing(const QString& id) {
  commit();
  editingID_ = id;
  Q_EMIT requestsChanged();
}

void TaskListSession::recordMovedTask(const QString& notice, std::optional<Timestamp> historyID) {
  movedTaskNotice_ = notice;
  movedTaskHistoryID_ = historyID;
}

void TaskListSession::forgetMovedTask() {
  movedTaskNotice_.reset();
  movedTaskHistoryID_.reset();
}

void TaskListSession::endEditing() {
  if (!editingID_) return;
  editingID_.reset();
  Q_EMIT requestsChanged();
}

} // namespace velmora

/*
 * Keeps the task list's state and selection, and turns a set of task rows into the filtered,
 * ordered rows of the shown page. Rows come in through accept(); visible() then serves a page from
 * the cache, makes it on the spot for a small set, or asks the worker and goes on returning the
 * rows shown last. pageArrived() takes a worker's page only if rows version, query and minute
 * still match. State changes run through setState(), which drops cached pages when a filter
 * changed and emits the signals. The viewport stays outside the state until snapshot() joins the
 * two for saving.
 */
#include "Velmora/tasks/TaskListSession.h"

#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/tasks/TaskListSavedState.h"
#include "Velmora/tasks/TaskOrdering.h"

#include "core/storage/DetachedRelease.h"
#include "core/storage/TaskQueue.h"
#include "core/tasks/TaskCalendar.h"

#include <algorithm>
#include <cstdlib>

namespace velmora {

namespace {

constexpr std::chrono::milliseconds kScrollSaveDelay{350};

// Only the checked flag and the task data differ, and neither the kind,
// the standalone flag nor the creation date.
bool onlyTaskDataChanged(const ObjectChange<Block>& change) {
  // A created or deleted block has only one side and needs newly prepared rows.
  if (!change.before || !change.after) return false;
  const Block& before = *change.before;
  const Block& after = *change.after;
  if (before.kind != BlockKind::todo || after.kind != BlockKind::todo) return false;
  // Both copies get the checked flag and task data blanked, so the comparison covers what is left
  // of the block: a step that also edited the text fails here.
  Block a = before;
  Block b = after;
  a.checked = b.checked = false;
  a.task.reset();
  b.task.reset();
  if (!(a == b)) return false;
  // A block without task data counts as not standalone, so gaining or losing task data passes as
  // long as no standalone flag or creation date is involved.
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

// Defined here because the header only forward-declares the types behind its unique_ptr members,
// and destroying those needs the complete types.
TaskListSession::~TaskListSession() = default;

// ---- state ----

void TaskListSession::setState(TaskListSnapshot next) {
  if (next == state_) return;
  // The new state is in place before any signal goes out, so observers that read back see it.
  const TaskListSnapshot old = std::exchange(state_, std::move(next));
  // An empty selection has neither anchor nor lead; callers that set them do so after this call.
  if (state_.selected.isEmpty()) {
    anchor_.reset();
    lead_.reset();
  }
  // The viewport follows only when the stored scroll position itself changed. setViewport() moves
  // viewportID_ without touching the state, so the two may differ here.
  if (old.scrollID != state_.scrollID) viewportID_ = state_.scrollID;
  // The page is not among the filters: the cache holds one entry per page, so switching pages
  // leaves the others usable.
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
  // Goes first, since switching pages leaves the list and asks for the list's focus; the capture
  // request has to come after it.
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
  // A worker may still share the old rows. Then the count is above 1 and its reference keeps them
  // alive until it is done.
  std::shared_ptr<TaskRowSet> previous = std::exchange(rows_, std::make_shared<TaskRowSet>(std::move(rows)));
  if (previous.use_count() == 1 && previous->records.size() >= offThreadFrom_)
    releaseOnDetachedThread(std::move(previous));
  // Makes the answer to a request already under way stale, which pageArrived() detects by this
  // number.
  ++rowsVersion_;
  dropPages();
  Q_EMIT rowsChanged();
}

void TaskListSession::setRetained(QSet<QString> retained) {
  if (retained == retained_) return;
  retained_ = std::move(retained);
  dropPages();
  Q_EMIT rowsChanged();
}

// The map is emptied before the pages are looked at. The page on display is also held by shown_,
// so its count is at least 2 and it survives as the rows to show until a new page is there.
void TaskListSession::dropPages() const {
  // Freeing a page of tens of thousands of rows takes a while: the last
  // holder of a large one lets it go off this thread.
  for (auto& [page, rows] : std::exchange(cachedPages_, {}))
    if (rows.use_count() == 1 && rows->rows.size() >= offThreadFrom_) releaseOnDetachedThread(std::move(rows));
}

// ---- rows ----

const std::vector<TaskRecord>& TaskListSession::visible() const {
  // Read once, so the minute the cache is checked against and the moment the rows are filtered for
  // agree.
  const Timestamp now = dates_.now();
  const std::int64_t minute = taskPageMinute(now);
  // One minute stands for the whole cache, so when it changes all pages go, not just the shown
  // one.
  if (cachedMinute_ != minute) {
    dropPages();
    cachedMinute_ = minute;
  }
  TaskPageQuery query = pageQuery();
  if (const auto found = cachedPages_.find(state_.page); found != cachedPages_.end()) return show(found->second, query);
  if (rows_->records.size() >= offThreadFrom_) {
    requestPage({std::move(query), minute, rowsVersion_}, now);
    // shownQuery_ is left alone here and goes on describing the older rows. Before the first page,
    // shown_ is an empty page, so the reference is valid.
    return shown_->rows;
  }
  Page page = std::make_shared<TaskPage>(TaskPage::make(taskPage(*rows_, query, now, dates_)));
  ++pagesMade_;
  cachedPages_.emplace(state_.page, page);
  return show(page, query);
}

const std::vector<TaskRecord>& TaskListSession::show(const Page& page, const TaskPageQuery& query) const {
  // Pages are told apart by object, not content: another object raises the version and starts an
  // empty patch list, the same object keeps both.
  if (page != shown_) {
    shown_ = page;
    ++shownVersion_;
    patched_.clear();
  }
  // Updated even for the same page, because retain() can keep a page while the retained ids in its
  // query change.
  shownQuery_ = query;
  return shown_->rows;
}

// Each patch took a version of its own. With a page shown as version 4 and two rows patched as 5
// and 6, asking since 4 gives both ids and since 5 only the second. A row patched twice is listed
// twice.
std::vector<QString> TaskListSession::patchedSince(std::uint64_t version) const {
  std::vector<QString> ids;
  for (const auto& [made, id] : patched_)
    if (made > version) ids.push_back(id);
  return ids;
}

bool TaskListSession::pageUnderWay() const {
  return requested_.has_value();
}

bool TaskListSession::firstRowsPending() const {
  if (!preparedRevision_) return true;
  // Asks for the page when none is there.
  visible();
  // Version 0 means no page was ever shown. A small set is made inside visible() above, which
  // raises the version, so only a page on the worker leaves this true.
  return shownVersion_ == 0 && pageUnderWay();
}

void TaskListSession::requestPage(PageRequest request, Timestamp now) const {
  // visible() may be called many times while the page is being made; the same request is sent
  // once.
  if (requested_ == request) return;
  requested_ = request;
  if (!worker_) worker_ = std::make_unique<TaskQueue>(1);
  // The counter is shared with the job, which can read it without touching the session. A job with
  // serial 2 that begins when the counter is at 3 makes no page.
  const std::uint64_t serial = ++*latestRequest_;
  // Shared, so that taking the answer copies none of its rows.
  using Answer = std::shared_ptr<TaskPage>;
  // The worker reads the rows as they are now; a patch meanwhile copies them
  // first (detachRows), and its answer is then stale.
  runOnQueue(*worker_,
             [rows = std::shared_ptr<const TaskRowSet>(rows_), query = request.query, now, dates = dates_,
              latest = latestRequest_, serial]() -> Answer {
               // Asked again before this one began: only the newest is made.
               if (latest->load() != serial) return nullptr;
               return std::make_shared<TaskPage>(TaskPage::make(taskPage(*rows, query, now, dates)));
             })
      .then(const_cast<TaskListSession*>(this), [this, request = std::move(request), serial](const Answer& page) {
        // Checked again because a newer request may have come while the page was being made.
        // requested_ then describes the newer one and must stay set.
        if (!page || latestRequest_->load() != serial) return;
        const_cast<TaskListSession*>(this)->pageArrived(request, page);
      });
}

void TaskListSession::pageArrived(const PageRequest& request, Page page) {
  // Cleared before rowsChanged() goes out, so an observer that calls visible() can send a new
  // request.
  requested_.reset();
  // The list moved on meanwhile: the page is dropped, and the screen's next
  // look asks for the list as it is.
  if (request.rowsVersion == rowsVersion_ && request.query == pageQuery() &&
      request.minute == taskPageMinute(dates_.now()) && cachedMinute_ == request.minute) {
    // The checks above include cachedMinute_, since an entry is only valid beside others of the
    // same minute.
    cachedPages_.insert_or_assign(request.query.page, std::move(page));
    ++pagesTaken_;
    if (pruneWhenShown_) pruneSelection();
  }
  // Emitted for a dropped page too: it is what makes the screen look again and ask for the current
  // list.
  Q_EMIT rowsChanged();
}

void TaskListSession::detachRows() {
  // Has to run before the first write to the records. If a worker shares them the session goes on
  // with a copy, otherwise it writes in place.
  if (rows_.use_count() > 1) rows_ = std::make_shared<TaskRowSet>(*rows_);
  // Raised without a copy too: the worker may have let go of the rows while its answer is still on
  // the way.
  ++rowsVersion_;
}

void TaskListSession::pruneSelection() {
  const bool ready = cachedMinute_ == taskPageMinute(dates_.now()) && cachedPages_.contains(state_.page);
  // For a large set visible() may still return the previous rows, and pruning against those would
  // deselect tasks that only the new page lists. The pruning is put off until pageArrived() has
  // the page.
  if (!ready && rows_->records.size() >= offThreadFrom_) {
    pruneWhenShown_ = true;
    // Asks for the page unless it is under way.
    visible();
    return;
  }
  pruneWhenShown_ = false;
  TaskListSnapshot next = state_;
  if (next.selected.isEmpty()) return;
  QSet<QString> allowed;
  for (const TaskRecord& row : visible())
    if (!row.isContext && next.selected.contains(row.id())) allowed.insert(row.id());
  next.selected = std::move(allowed);
  // Saves only when a selected row really went, so accepting rows by itself writes nothing.
  if (next != state_) {
    setState(std::move(next));
    save();
  }
}

TaskPageQuery TaskListSession::pageQuery() const {
  return queryFor(state_.page);
}

TaskPageQuery TaskListSession::queryFor(TaskListPage page) const {
  // The sort in effect depends on the page, so it is asked of a copy of the state with that page
  // set.
  TaskListSnapshot onPage = state_;
  onPage.page = page;
  return {page, state_.query, state_.workspaceID, onPage.sort(), retained_};
}

void TaskListSession::patchPages(const TaskRecord& before, const TaskRecord& after, Timestamp now) const {
  const TaskDay current = taskDay(now, dates_.currentCalendar());
  for (auto page = cachedPages_.begin(); page != cachedPages_.end();) {
    const TaskPageQuery query = queryFor(page->first);
    // The page is dropped when the row joins it, leaves it, or gets another sort key and so
    // perhaps another place. If it is the shown page, shown_ still holds it.
    if (onTaskPage(before, query, now, current, dates_) != onTaskPage(after, query, now, current, dates_) ||
        !TaskOrdering::sameKey(before, after, query.page, query.sort, now, dates_)) {
      page = cachedPages_.erase(page);
      continue;
    }
    TaskPage& shown = *page->second;
    // No position means the row is not on this page before or after, and the page stays as it is.
    if (const auto at = shown.positions.constFind(after.id()); at != shown.positions.cend()) {
      TaskRecord& row = shown.rows[static_cast<std::size_t>(*at)];
      // Whether a row is there for context belongs to the page, not the record, so it is carried
      // over the overwrite.
      const bool context = row.isContext;
      row = after;
      row.isContext = context;
      if (page->second == shown_) patched_.emplace_back(++shownVersion_, after.id());
    }
    ++page;
  }
}

bool TaskListSession::needsRows(std::int64_t revision) const {
  return preparedRevision_ != revision || preparedDay_ != today(dates_);
}

std::vector<QString> TaskListSession::selectableVisibleIDs() const {
  std::vector<QString> ids;
  ids.reserve(visible().size());
  for (const TaskRecord& row : visible())
    if (!row.isContext) ids.push_back(row.id());
  return ids;
}

// ---- operations ----

void TaskListSession::accept(std::vector<TaskRecord> rows, std::int64_t revision) {
  accept(TaskRowSet::make(std::move(rows)), revision);
}

void TaskListSession::accept(TaskRowSet rows, std::int64_t revision, std::optional<PreparedTaskPage> page) {
  // Empties the page cache, as setRetained() below may do again, so the prepared page can only be
  // put in after both.
  setRecords(std::move(rows));
  preparedRevision_ = revision;
  QSet<QString> retained = retained_;
  retained.removeIf([&](const QString& id) { return !rows_->index.contains(id); });
  setRetained(std::move(retained));
  // pageQuery() is asked after vanished ids left the retained set, so the page is measured against
  // the query that visible() will use.
  if (page && page->query == pageQuery() && page->minute == taskPageMinute(dates_.now())) {
    // Without this, visible() would see another minute and drop the page just put in.
    cachedMinute_ = page->minute;
    QHash<QString, int> positions = page->positions.isEmpty() ? taskPositions(page->rows) : std::move(page->positions);
    cachedPages_.insert_or_assign(state_.page, std::make_shared<TaskPage>(std::move(page->rows), std::move(positions)));
  }
  // Collected so that losing both the edited row and the scroll target emits one signal.
  bool requests = false;
  if (editingID_ && !rows_->index.contains(*editingID_)) editingID_.reset(), requests = true;
  if (scrollRequest_ && !rows_->index.contains(*scrollRequest_)) scrollRequest_.reset(), requests = true;
  if (requests) Q_EMIT requestsChanged();
  preparedDay_ = today(dates_);
  // Comes last so that it finds the prepared page in the cache and prunes at once; otherwise it
  // may have to wait for the worker.
  pruneSelection();
}

void TaskListSession::setQuery(const QString& query) {
  if (query == state_.query) return;
  leaveList();
  // Copied after leaveList(), which clears the selection; an earlier copy would bring it back.
  TaskListSnapshot next = state_;
  next.query = query;
  setState(std::move(next));
  clearViewport();
  save();
}

void TaskListSession::setSort(TaskListSort sort) {
  if (state_.page == TaskListPage::completed || sort == this->sort()) return;
  // Only commits the edit instead of leaving the list: another order keeps the selection and the
  // retained rows.
  commit();
  TaskListSnapshot next = state_;
  (state_.page == TaskListPage::today ? next.todaySort : next.allSort) = sort;
  setState(std::move(next));
  clearViewport();
  renewFocusToken();
  save();
}

// Selects everything between anchor and target, replacing the old selection. The anchor is the
// kept one if it is listed and still selected, else the first selected id, else the target. With
// ids A to E and anchor B, target D selects B, C, D; target A then selects A and B, and the anchor
// stays B. The ids must be in row order.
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
  // The end of the range is exclusive, hence one past the last id.
  next.selected = QSet<QString>(from, to + 1);
  setState(std::move(next));
  anchor_ = anchor;
  lead_ = target;
}

void TaskListSession::select(const QString& id, bool extend, bool range) {
  const std::vector<TaskRecord>& rows = visible();
  const auto row = std::ranges::find_if(rows, [&](const TaskRecord& r) { return r.id() == id; });
  // Rows shown for context and ids not on the page cannot be selected; the call then changes
  // nothing.
  if (row == rows.end() || row->isContext) return;
  renewFocusToken();
  // Range wins when both flags are set.
  if (range) {
    selectRange(id, selectableVisibleIDs());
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
      // Toggling a row off moves anchor and lead to the first row still selected. With B, C and E
      // selected, taking C off puts both on B; taking off the last one leaves both empty.
      anchor_.reset();
      lead_.reset();
      // Asked again, because observers run by setState() may have had another page shown since the
      // first call.
      for (const TaskRecord& candidate : visible())
        if (!candidate.isContext && state_.selected.contains(candidate.id())) {
          anchor_ = lead_ = candidate.id();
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
  // The rows are walked where they are: a key press copies none of them.
  const std::vector<TaskRecord>& rows = visible();
  // Signed, because walks start outside the rows: at -1 before the first, at the count after the
  // last.
  const auto count = static_cast<std::ptrdiff_t>(rows.size());
  const auto selectable = [&](std::ptrdiff_t i) { return !rows[static_cast<std::size_t>(i)].isContext; };
  const auto idAt = [&](std::ptrdiff_t i) -> const QString& { return rows[static_cast<std::size_t>(i)].id(); };
  // The walk starts from the lead if it is still selected and listed, else from the first selected
  // row, else from outside the list.
  std::optional<std::ptrdiff_t> current;
  if (lead_ && state_.selected.contains(*lead_))
    for (std::ptrdiff_t i = 0; i < count && !current; ++i)
      if (selectable(i) && idAt(i) == *lead_) current = i;
  if (!current && !state_.selected.isEmpty())
    for (std::ptrdiff_t i = 0; i < count && !current; ++i)
      if (selectable(i) && state_.selected.contains(idAt(i))) current = i;
  // `steps` selectable rows on from `from` in `direction`, stopping at the
  // last one there is.
  const auto walk = [&](std::ptrdiff_t from, int steps, int direction) {
    std::optional<std::ptrdiff_t> reached;
    // The starting row is the fallback, so a step beyond the end stays on it. From row 1 with row
    // 2 for context, two steps down reach row 4, as row 2 is passed without being counted.
    if (from >= 0 && from < count && selectable(from)) reached = from;
    for (std::ptrdiff_t i = from + direction; steps > 0 && i >= 0 && i < count; i += direction)
      if (selectable(i)) {
        reached = i;
        --steps;
      }
    return reached;
  };
  // Nothing selected: Down starts at the first row, Up at the last.
  const std::optional<std::ptrdiff_t> target = current     ? walk(*current, std::abs(step), step < 0 ? -1 : 1)
                                               : step <= 0 ? walk(count, std::max(-step, 1), -1)
                                                           : walk(-1, step, 1);
  // Empty only when there is no selectable row to reach. With nothing selected, a step of 3 gives
  // the third selectable row, and 0 or -1 the last.
  if (!target) return;
  // A copy, because setState() runs observers that may replace the rows it comes from.
  const QString id = idAt(*target);
  if (extending) {
    // Moves the lead to the target and keeps the anchor, so repeated moves grow or shrink the
    // range from the same end.
    selectRange(id, selectableVisibleIDs());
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
  // Kept out of state_, so scrolling emits no stateChanged().
  viewportID_ = id;
  scheduleScrollSave();
}

void TaskListSession::scrollPerformed(const QString& id) {
  if (scrollRequest_ != id) return;
  scrollRequest_.reset();
  Q_EMIT requestsChanged();
}

void TaskListSession::scheduleScrollSave() {
  // The new handle replaces the pending one, so the wait starts over: changes at 0 and 200 ms give
  // one save at 550 ms.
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
  // Needed besides setState(), which leaves the viewport alone when the stored scroll position was
  // empty already.
  viewportID_.reset();
  if (scrollRequest_) {
    scrollRequest_.reset();
    Q_EMIT requestsChanged();
  }
}

void TaskListSession::save() const {
  if (!save_) return;
  // Writes the snapshot, not state_, to include the current viewport. A state that cannot be
  // encoded is not written.
  if (std::optional<QByteArray> encoded = encodeTaskListState(snapshot())) save_(*encoded);
}

void TaskListSession::commit() const {
  if (commitEditing_) commitEditing_();
}

// ---- the store's neighbour ----

void TaskListSession::leaveList() {
  // Runs first, while the edited row's id and the retained rows are still in place.
  commit();
  setRetained({});
  if (editingID_) {
    editingID_.reset();
    Q_EMIT requestsChanged();
  }
  // Copied after the commit, whose callback may have changed the state.
  TaskListSnapshot next = state_;
  next.selected.clear();
  setState(std::move(next));
}

void TaskListSession::setScope(const std::optional<QString>& workspaceID) {
  // Choosing the same workspace again keeps selection, retained rows and scroll position.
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
  // The other pages' cached rows survive the switch unless this empties a non-empty retained set.
  leaveList();
  clearViewport();
  renewFocusToken();
  save();
}

void TaskListSession::revealTask(const QString& taskID) {
  TaskListSnapshot next = state_;
  // A query could hide the task, so it is cleared. The page is left as it is, and whether the task
  // is listed is not checked.
  next.query.clear();
  next.selected = {taskID};
  setState(std::move(next));
  anchor_ = lead_ = taskID;
  scrollRequest_ = taskID;
  // Set directly rather than through setComposing(), so one signal covers this and the scroll
  // request.
  composing_ = false;
  Q_EMIT requestsChanged();
  save();
}

void TaskListSession::renewFocusToken() {
  // A counter instead of a flag: asking twice in a row is still seen as two requests.
  ++focusToken_;
  Q_EMIT requestsChanged();
}

void TaskListSession::renewCaptureToken() {
  ++captureToken_;
  Q_EMIT requestsChanged();
}

bool TaskListSession::restoreSavedState(const QByteArray& json) {
  std::optional<TaskListSnapshot> decoded = decodeTaskListState(json);
  // Data that cannot be decoded leaves the current state untouched.
  if (!decoded) return false;
  setState(std::move(*decoded));
  viewportID_ = state_.scrollID;
  return true;
}

void TaskListSession::applyMetadataChange(const HistoryEntry& entry, const Collection& library, std::int64_t from,
                                          std::int64_t to) {
  // The patch only fits rows prepared for the revision the step started from. On this and the
  // following early returns preparedRevision_ stays behind, so needsRows() still asks for new rows
  // at the later revision.
  if (preparedRevision_ != from) return;
  if (!entry.thoughts.empty() || !entry.connections.empty() || !entry.workspaces.empty() ||
      !entry.trashBlocks.empty() || (entry.blockLocations && !entry.blockLocations->empty()) || !entry.cells.empty())
    return;
  // One block with any further change rules out the whole entry; nothing has been patched by then.
  if (!std::ranges::all_of(entry.blocks, onlyTaskDataChanged)) return;
  bool patched = false;
  const Timestamp now = dates_.now();
  for (const ObjectChange<Block>& change : entry.blocks) {
    const auto at = rows_->index.constFind(change.key);
    if (at == rows_->index.cend()) continue;
    if (const Block* block = library.blocks.find(change.key)) {
      // Done once, before the first write, and before the reference below is taken, as it may put
      // another set behind rows_.
      if (!patched) detachRows();
      TaskRecord& row = rows_->records[*at];
      const TaskRecord before = row;
      // Only the block is replaced. The texts folded for the filter stay valid because a changed
      // text was ruled out above.
      row.block = *block;
      patchPages(before, row, now);
      patched = true;
    }
  }
  // Moves on even if none of the blocks is among the rows: they are then right for the new
  // revision as they are.
  preparedRevision_ = to;
  if (patched) Q_EMIT rowsChanged();
}

TaskListSnapshot TaskListSession::snapshot() const {
  TaskListSnapshot saved = state_;
  saved.scrollID = viewportID_;
  return saved;
}

void TaskListSession::restore(const TaskListSnapshot& snapshot) {
  // Drops a pending scroll save, so that going back to a snapshot does not lead to a write.
  scrollSave_.reset();
  setState(snapshot);
  // Set outright, since setState() skips the viewport when the scroll position equals the stored
  // one.
  viewportID_ = snapshot.scrollID;
  setRetained({});
}

void TaskListSession::reset() {
  // Comes first, so that a scroll save still waiting cannot write the emptied state.
  scrollSave_.reset();
  setState(TaskListSnapshot{});
  viewportID_.reset();
  // Also raises the rows version, so a page still on the worker is dropped when it arrives.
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
  // Ids that were all retained before leave pages and observers alone.
  if (added.empty()) return;
  // A page that lists every newly kept row already, not for context, stays
  // as it is: keeping a row it shows changes nothing on it.
  std::map<TaskListPage, Page> unchanged;
  // Pages to keep are moved out before setRetained() empties the cache. If B is newly kept, a page
  // listing B as a row of its own is kept, while one showing it for context is dropped. Moved
  // entries are left null with a count of 0, which dropPages() passes over.
  for (auto& [page, rows] : cachedPages_) {
    const bool listsAll = std::ranges::all_of(added, [&](const QString& id) {
      const auto at = rows->positions.constFind(id);
      return at != rows->positions.cend() && !rows->rows[static_cast<std::size_t>(*at)].isContext;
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
  // Anchor and lead are not set here. selectRange() and moveSelection() ignore them unless they
  // are selected, and then take the new task as the first selected row.
  next.selected = {id};
  setState(std::move(next));
  scrollRequest_ = id;
  ++captureToken_;
  Q_EMIT requestsChanged();
  save();
}

void TaskListSession::beginEditing(const QString& id) {
  // Finishes the edit under way before its id is replaced.
  commit();
  editingID_ = id;
  Q_EMIT requestsChanged();
}

void TaskListSession::recordMovedTask(const QString& notice, std::optional<Timestamp> historyID) {
  // Emits nothing; the notice is there for whoever asks.
  movedTaskNotice_ = notice;
  movedTaskHistoryID_ = historyID;
}

void TaskListSession::forgetMovedTask() {
  movedTaskNotice_.reset();
  movedTaskHistoryID_.reset();
}

void TaskListSession::endEditing() {
  // Runs no commit, unlike beginEditing() and leaveList(), and is silent when no row is being
  // edited.
  if (!editingID_) return;
  editingID_.reset();
  Q_EMIT requestsChanged();
}

} // namespace velmora

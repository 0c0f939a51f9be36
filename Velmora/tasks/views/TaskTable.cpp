/*
 * Keeps a scrolling table of tasks in step with the session's page while holding widgets just for
 * the rows in view. update() takes a new page and works out what differs; heights then lead to
 * tops, tops to the scroll range, and the range to the placing of cells, in that order. Scrolling
 * and resizing join the same path at its later steps. Two flags guard it: placing_ stops a scroll
 * from starting a second placement, and applying_ keeps passing positions out of the session's
 * record. Row actions go on to the store, the hooks or the planner.
 */
#include "Velmora/tasks/views/TaskTable.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/TaskOperations.h"
#include "Velmora/store/WritingTrash.h"
#include "Velmora/store/views/StoreDialogs.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"
#include "Velmora/tasks/views/TaskHeadings.h"

#include "core/foundation/NextTurn.h"
#include "core/storage/DetachedRelease.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace velmora {

namespace {

// A replaced page with at least this many rows is freed on another thread; one of 4999 rows is
// freed within update().
constexpr std::size_t kReleasedElsewhereFrom = 5000;

} // namespace

// page_ starts as an empty page and tops_ as {0}, so the geometry methods work before the first
// update().
TaskTable::TaskTable(AppStore& store, TaskListSession& list, Appearance appearance, QWidget* parent)
    : QAbstractScrollArea(parent),
      store_(store),
      list_(&list),
      appearance_(appearance),
      removal_(std::make_unique<DialogRemovalAlertPresenter>(this)),
      dateLines_(list.dates()) {
  setObjectName(QStringLiteral("task-table"));
  setAccessibleName(QStringLiteral("Tasks"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Keys stay with the screen's keyboard view.
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(20);
}

TaskTable::~TaskTable() {
  closePlanner();
}

// ---- geometry ----

int TaskTable::contentWidth() const {
  return viewport()->width();
}

int TaskTable::heightOfRow(int row) const {
  if (row < 0 || row >= rowCount()) return 0;
  return heights_[static_cast<std::size_t>(row)];
}

bool TaskTable::rowMeasured(int row) const {
  return row >= 0 && row < rowCount() && measured_[static_cast<std::size_t>(row)];
}

// Takes one row more than heightOfRow() does: for row == rowCount() it gives the height of the
// whole content.
int TaskTable::topOfRow(int row) const {
  if (row < 0 || row > rowCount()) return 0;
  return tops_[static_cast<std::size_t>(row)];
}

std::optional<int> TaskTable::rowAt(int y) const {
  if (page_->rows.empty() || y < 0 || y >= tops_.back()) return std::nullopt;
  // Finds the first top beyond y and steps back one. With heights 40 and 60 the tops are {0, 40,
  // 100}: y = 39 gives row 0, y = 40 gives row 1, and y = 100 was turned away above.
  const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
  return static_cast<int>(after - tops_.begin()) - 1;
}

// tops_[from] must already be right. A changed height moves the rows after it, not the row itself,
// so passing the first changed row is enough.
void TaskTable::recomputeTops(int from) {
  tops_.resize(heights_.size() + 1);
  from = std::clamp(from, 0, static_cast<int>(heights_.size()));
  for (std::size_t i = static_cast<std::size_t>(from); i < heights_.size(); ++i) tops_[i + 1] = tops_[i] + heights_[i];
}

int TaskTable::layoutWidth() const {
  return std::max(measuredWidth_ > 0 ? measuredWidth_ : contentWidth(), 200);
}

// Reads headings_ and input_, so both must belong to the current page before this is called.
int TaskTable::estimatedHeight(int row) const {
  const auto i = static_cast<std::size_t>(row);
  return estimate_.height(page_->rows[i], headings_[i], row == 0, input_ ? input_->page : TaskListPage::all,
                          layoutWidth());
}

void TaskTable::estimateHeights() {
  measured_.assign(page_->rows.size(), 0);
  // Before the table first shows, its width is not known: the estimates
  // follow once it is.
  if (measuredWidth_ <= 0) {
    // A placeholder that keeps heights_ as long as the page; widthChanged() replaces it.
    heights_.assign(page_->rows.size(), 40);
    return;
  }
  heights_.resize(page_->rows.size());
  for (std::size_t i = 0; i < page_->rows.size(); ++i) heights_[i] = estimatedHeight(static_cast<int>(i));
}

std::optional<int> TaskTable::measureRows(int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, rowCount());
  if (measuredWidth_ <= 0) return std::nullopt;
  std::optional<int> changed;
  for (int row = from; row < to; ++row) {
    const auto i = static_cast<std::size_t>(row);
    if (measured_[i]) continue;
    // Marked even when the height turns out equal to the estimate, so a row is laid out here once
    // until something resets its mark.
    measured_[i] = 1;
    const int height = cellLayout(row).height;
    if (height == heights_[i]) continue;
    heights_[i] = height;
    // Rows are visited in ascending order, so the first one found is where recomputeTops() has to
    // start.
    if (!changed) changed = row;
  }
  return changed;
}

void TaskTable::applyScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  const int page = viewport()->height();
  bar->setPageStep(std::max(page, 1));
  // Content of 1000 px in a 300 px view scrolls from 0 to 700; content that fits gives 0 to 0.
  // Shrinking the range can move the value, which comes back through scrollContentsBy().
  bar->setRange(0, std::max(0, tops_.back() - page));
}

void TaskTable::setScroll(int value) {
  verticalScrollBar()->setValue(value);
  // The bar reports no scroll when its value stays the same, so the cells are placed here for that
  // case.
  layoutCells(false);
}

TaskTableCell* TaskTable::viewForRow(int row) const {
  const auto at = shown_.find(row);
  return at == shown_.end() ? nullptr : at->second;
}

// Puts the rows back to their estimates and measures them at once if the width is known. The
// caller must first drop their entries in layouts_, or the old height comes back.
void TaskTable::noteHeightsChanged(const std::vector<int>& rows) {
  if (rows.empty()) return;
  int from = rowCount();
  for (int row : rows) {
    if (row < 0 || row >= rowCount()) continue;
    const auto i = static_cast<std::size_t>(row);
    heights_[i] = estimatedHeight(row);
    measured_[i] = 0;
    measureRows(row, row + 1);
    from = std::min(from, row);
  }
  recomputeTops(from);
  applyScrollRange();
}

void TaskTable::scrollRowToVisible(int row) {
  if (row < 0 || row >= rowCount()) return;
  // Rows measured as they come into view can move the row again: a few
  // passes settle it, each measuring what the last brought into view.
  for (int pass = 0; pass < 4; ++pass) {
    if (const std::optional<int> changed = measureRows(row, row + 1)) {
      recomputeTops(*changed);
      applyScrollRange();
    }
    const int top = topOfRow(row);
    const int bottom = top + heightOfRow(row);
    const int value = verticalScrollBar()->value();
    const int page = viewport()->height();
    // With a 300 px view at 0, a row from 500 to 560 scrolls to 260. A row taller than the view,
    // 500 to 900, scrolls to its top at 500, not to 600.
    int wanted = value;
    if (top < value)
      wanted = top;
    else if (bottom > value + page)
      wanted = std::min(top, bottom - page);
    if (wanted == value) return;
    setScroll(wanted);
  }
}

void TaskTable::scrollToRow(const QString& id) {
  const auto at = page_->positions.constFind(id);
  if (at == page_->positions.constEnd()) return;
  setScroll(topOfRow(*at));
}

// With a row's top at 120 and the scroll at 130 this gives that row's id and 10. restore() uses
// the pair to put the same spot back after the heights above it have changed.
std::optional<std::pair<QString, int>> TaskTable::visibleAnchor() const {
  const int y = std::max(verticalScrollBar()->value(), 0);
  const std::optional<int> row = rowAt(y);
  if (!row) return std::nullopt;
  return std::pair{page_->rows[static_cast<std::size_t>(*row)].id(), y - topOfRow(*row)};
}

void TaskTable::restore(const std::optional<std::pair<QString, int>>& anchor) {
  if (!anchor) return;
  const auto at = page_->positions.constFind(anchor->first);
  // A row that has left the page leaves the scroll where it is.
  if (at == page_->positions.constEnd()) return;
  setScroll(topOfRow(*at) + anchor->second);
}

// ---- layouts ----

std::optional<QString> TaskTable::dateLabel(const TaskRecord& item) {
  return dateLines_.line(item, input_ ? std::optional(input_->page) : std::nullopt, input_ ? input_->day : TaskDay{});
}

// Looks by row index first, then by task and page, and builds a layout when both fail. The
// reference holds until the row's entry in layouts_ is erased or the map is cleared.
const TaskCellLayout& TaskTable::cellLayout(int row) {
  if (const auto at = layouts_.find(row); at != layouts_.end()) return at->second;
  const TaskRecord& item = page_->rows[static_cast<std::size_t>(row)];
  const std::optional<QString>& heading = headings_[static_cast<std::size_t>(row)];
  const LayoutKey key{item.id(), input_ ? input_->page : TaskListPage::all};
  // The heading and the first-row flag are part of the layout, so a task that moved may not reuse
  // its old one. Day and width are not compared because a change of either empties this cache.
  if (const auto cached = layoutCache_.find(key); cached != layoutCache_.end() && cached->second.item == item &&
                                                  cached->second.layout.heading == heading &&
                                                  cached->second.first == (row == 0))
    return layouts_.emplace(row, cached->second.layout).first->second;
  const std::optional<QString> date = dateLabel(item);
  TaskCellLayout layout =
      TaskCellLayout::make(item, heading, row == 0, key.page, date, dateLines_.planWidth(date), layoutWidth());
  ++layoutsBuilt_;
  layoutCache_.insert_or_assign(key, CachedLayout{item, layout, row == 0});
  return layouts_.insert_or_assign(row, std::move(layout)).first->second;
}

// ---- update ----

void TaskTable::update(std::shared_ptr<const TaskPage> page, std::uint64_t version, TaskRowsInput rows,
                       bool rowsMayDiffer) {
  // A null page leaves the table as it was.
  if (!list_ || !page) return;
  // What the rows were made for, which the list's state may have left
  // while the worker makes the page it asks for now.
  const TaskPageQuery& made = list_->shownQuery();
  const Context context{rows.page, made.workspaceID, made.query, made.sort};
  const bool dayChanged = input_ && input_->day != rows.day;
  // Taken while page_ and tops_ still describe the old rows; after the exchange below the old
  // position could not be read.
  const std::optional<std::pair<QString, int>> anchor = visibleAnchor();
  const bool first = !input_;
  const std::vector<TaskRecord>& shown = page->rows;
  // Refers into the old page, which may be freed below: not to be used after the exchange.
  const std::vector<TaskRecord>& items = page_->rows;
  bool startOver = false;
  bool structureChanged = false;
  std::vector<int> changed;
  // Tested before the rows are compared: a new filter or sort starts at the top even if it yields
  // the same rows.
  if (context_ && *context_ != context) {
    startOver = true;
    structureChanged = true;
  } else if (page == page_ && version == pageVersion_) {
    // The very rows of the last update.
  } else if (page == page_) {
    // The same rows patched in place: the session says which.
    for (const QString& id : list_->patchedSince(pageVersion_))
      if (const auto at = page->positions.constFind(id); at != page->positions.cend()) changed.push_back(*at);
  } else if (!rowsMayDiffer && input_ && items.size() == shown.size()) {
    // The same rows as last time: nothing to compare.
  } else if (std::ranges::equal(items, shown,
                                [](const TaskRecord& a, const TaskRecord& b) { return a.id() == b.id(); })) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (!(items[i] == shown[i])) changed.push_back(static_cast<int>(i));
  } else {
    // Rows came, went or changed places. Unlike a new context, this keeps the reader's place
    // through the anchor.
    structureChanged = true;
  }
  // A scroll request wins over the place the session remembers.
  if (first) initialID_ = rows.scrollRequest ? rows.scrollRequest : list_->viewportID();
  applying_ = true;
  // The rows' cells may be hidden and handed to other rows below: the
  // planner lets go of its button meanwhile and takes its task's new one.
  if (planner_) planner_->setAnchor(nullptr);

  if (dayChanged) {
    layoutCache_.clear();
    dateLines_.dayChanged();
  }
  // The rows are shared with the session, not copied: a page of tens of
  // thousands of rows is taken as it is.
  std::shared_ptr<const TaskPage> released = std::exchange(page_, std::move(page));
  pageVersion_ = version;
  // The last holder of a large page lets it go off this thread: freeing tens
  // of thousands of rows takes a while.
  if (released.use_count() == 1 && released->rows.size() >= kReleasedElsewhereFrom)
    releaseOnDetachedThread(std::move(released));
  const bool rowsUnchanged = !first && !structureChanged && changed.empty() && !dayChanged;
  if (!rowsUnchanged) {
    // Kept to find the rows whose heading alone changed.
    const std::vector<std::optional<QString>> previous = std::move(headings_);
    input_ = std::move(rows);
    context_ = context;
    const std::size_t records = list_->records().size();
    // With 100 records this prunes from 333 entries on, and drops those of tasks the session no
    // longer has.
    if (layoutCache_.size() > 3 * records + 32) {
      QSet<QString> live;
      for (const TaskRecord& record : list_->records()) live.insert(record.id());
      std::erase_if(layoutCache_, [&](const auto& entry) { return !live.contains(entry.first.id); });
    }
    headings_ = taskHeadings(page_->rows, input_->page, list_->dates());
    if (structureChanged || dayChanged || first) {
      ++reloads_;
      layouts_.clear();
      // shown_ is keyed by row number, and those numbers now mean other tasks.
      releaseCells();
      estimateHeights();
      recomputeTops(0);
      applyScrollRange();
    } else {
      // A change in one row can give its neighbour a heading or take it away, so that neighbour is
      // measured again though its own record is the same.
      for (std::size_t i = 0; i < headings_.size(); ++i)
        if (i >= previous.size() || previous[i] != headings_[i]) changed.push_back(static_cast<int>(i));
      std::ranges::sort(changed);
      changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
      for (int row : changed) layouts_.erase(row);
      noteHeightsChanged(changed);
    }
  } else {
    // Just the selection or a flag can differ here, so heights and layouts stay and the visible
    // cells are configured again below.
    input_ = std::move(rows);
    context_ = context;
  }

  refreshVisibleRows();
  if (startOver)
    setScroll(0);
  else if (!first)
    restore(anchor);
  if (measuredWidth_ > 0 && initialID_ && page_->positions.contains(*initialID_)) {
    scrollToRow(*initialID_);
    initialID_.reset();
  }
  // A remembered row that is missing may still come while the session's page is behind the store.
  // Once the page matches the store's revision, the table stops waiting for it.
  if (initialID_ && !page_->positions.contains(*initialID_) &&
      list_->preparedRevision() == store_.revisions().collection)
    initialID_.reset();
  performScrollRequest();
  if (plannerID_) {
    const auto at = page_->positions.constFind(*plannerID_);
    TaskTableCell* cell = at == page_->positions.cend() ? nullptr : viewForRow(*at);
    // The planner moves to its task's new button; if the row has left the view or the button is
    // hidden, it closes.
    if (planner_ && cell && cell->calendar()->isVisible())
      planner_->setAnchor(cell->calendar());
    else
      closePlanner();
  }
  // Must be cleared first, as recordViewport() does nothing while it is set.
  applying_ = false;
  recordViewport();
}

void TaskTable::performScrollRequest() {
  if (!input_ || !input_->scrollRequest || measuredWidth_ <= 0) return;
  const QString id = *input_->scrollRequest;
  // The same request arrives with each update until the session hears that it was performed, so
  // pendingRequest_ keeps it from scrolling twice. A row not on the page leaves the request for a
  // later update.
  if (!page_->positions.contains(id) || pendingRequest_ == id) return;
  pendingRequest_ = id;
  scrollRowToVisible(page_->positions.value(id));
  onNextTurn(this, [this, id] {
    if (list_) list_->scrollPerformed(id);
    pendingRequest_.reset();
  });
}

void TaskTable::recordViewport() {
  // While initialID_ waits for its row, the place on screen is provisional and must not replace
  // the remembered one.
  if (applying_ || initialID_ || !input_ || !list_) return;
  const std::optional<std::pair<QString, int>> anchor = visibleAnchor();
  if (!anchor) return;
  if (list_->viewportID() != anchor->first) list_->setViewport(anchor->first);
}

// ---- cells ----

void TaskTable::configure(TaskTableCell& cell, int row) {
  if (!input_ || row < 0 || row >= rowCount()) return;
  const TaskRecord& item = page_->rows[static_cast<std::size_t>(row)];
  TaskCellState state;
  state.page = input_->page;
  state.selected = input_->selected.contains(item.id());
  state.readOnly = input_->readOnly;
  state.overdue = taskOverdue(item, input_->day);
  state.editsQuickTasks = hooks_.editsQuickTasks;
  state.moves = static_cast<bool>(hooks_.move);
  cell.configure(item, cellLayout(row), state, this);
}

void TaskTable::refreshVisibleRows() {
  layoutCells(true);
}

void TaskTable::releaseCells() {
  // Cells are hidden and kept for reuse; the viewport, as their parent, deletes them.
  for (auto& [row, cell] : shown_) {
    cell->hide();
    spare_.push_back(cell);
  }
  shown_.clear();
}

void TaskTable::layoutCells(bool reconfigure) {
  // Changing the range or the value below can call back into this method through
  // scrollContentsBy().
  if (placing_) return;
  placing_ = true;
  QScrollBar* bar = verticalScrollBar();
  // The rows in view are measured until none is left to measure: a row
  // found shorter than its estimate brings the next one into view.
  int first = 0;
  int last = 0;
  for (;;) {
    const int top = bar->value();
    // Read before measuring. At 700 of 700, rows that grow by 30 px raise the maximum to 730, and
    // the view follows it. A list that fits, at 0, does not count as being at the end.
    const bool atEnd = top > 0 && top >= bar->maximum();
    // With no row at that position first and last both become rowCount(), and no cell is placed.
    first = rowAt(std::max(top, 0)).value_or(rowCount());
    last = first;
    while (last < rowCount() && topOfRow(last) < top + viewport()->height()) ++last;
    const std::optional<int> changed = measureRows(first, last);
    // Another pass needs a row whose height just changed, and a row is measured once, so the loop
    // ends.
    if (!changed) break;
    recomputeTops(*changed);
    applyScrollRange();
    if (atEnd) bar->setValue(bar->maximum());
  }
  // Read again, since the new range may have moved it.
  const int top = bar->value();
  const int width = viewport()->width();
  // Cells of rows that left the view go back to the pool.
  for (auto at = shown_.begin(); at != shown_.end();) {
    if (at->first < first || at->first >= last) {
      at->second->hide();
      spare_.push_back(at->second);
      at = shown_.erase(at);
    } else {
      ++at;
    }
  }
  for (int row = first; row < last; ++row) {
    TaskTableCell* cell = viewForRow(row);
    const bool fresh = !cell;
    if (fresh) {
      if (!spare_.empty()) {
        cell = spare_.back();
        spare_.pop_back();
      } else {
        cell = new TaskTableCell(appearance_, viewport());
      }
      shown_.emplace(row, cell);
    }
    // A cell from the pool still shows its former task, so it is filled before it is shown. During
    // a plain scroll the other cells just move.
    if (fresh || reconfigure) configure(*cell, row);
    // Cells sit in view coordinates: a row at 120 with the scroll at 130 is placed at y = -10.
    cell->setGeometry(0, topOfRow(row) - top, width, heightOfRow(row));
    if (fresh) cell->show();
  }
  placing_ = false;
}

// ---- width and scrolling ----

void TaskTable::widthChanged(int width) {
  const std::optional<std::pair<QString, int>> anchor = visibleAnchor();
  applying_ = true;
  measuredWidth_ = width;
  // Both caches hold line breaks made for the old width.
  layouts_.clear();
  layoutCache_.clear();
  estimateHeights();
  recomputeTops(0);
  applyScrollRange();
  refreshVisibleRows();
  // A first update() that came before the width was known left initialID_ waiting; this is where
  // it is honoured.
  if (initialID_ && page_->positions.contains(*initialID_)) {
    scrollToRow(*initialID_);
    initialID_.reset();
  } else {
    restore(anchor);
  }
  performScrollRequest();
  applying_ = false;
  recordViewport();
}

void TaskTable::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const int width = contentWidth();
  if (width <= 0) return;
  if (width != measuredWidth_) {
    widthChanged(width);
    return;
  }
  // Just the height changed: line breaks stay valid, but more or fewer rows may now fit.
  applyScrollRange();
  layoutCells(false);
}

void TaskTable::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  const int width = contentWidth();
  // Covers a width that no resize event has reported yet.
  if (width > 0 && width != measuredWidth_) widthChanged(width);
}

// Replaces the base class's handling: the cells are placed anew from the scroll bar's value, so
// the deltas are not needed.
void TaskTable::scrollContentsBy(int, int) {
  layoutCells(false);
  recordViewport();
}

// ---- row actions ----

void TaskTable::selectTask(const QString& id, bool extend, bool range) {
  if (list_) list_->select(id, extend, range);
}

void TaskTable::toggleTask(const QString& id) {
  if (!input_ || input_->readOnly) return;
  // Qualified to reach the free function; the bare name would find this member.
  velmora::toggleTask(store_, id);
}

void TaskTable::openTask(const QString& id) {
  if (hooks_.open) hooks_.open(id);
}

void TaskTable::planTask(const QString& id, QWidget* anchor) {
  if (!input_ || input_->readOnly || !list_) return;
  // One planner at a time: the earlier one closes before plannerID_ takes the new task.
  closePlanner();
  plannerID_ = id;
  planner_ = TaskPlannerPopover::show(store_, {id}, anchor, std::nullopt, list_->dates(), appearance_);
  if (!planner_) {
    plannerID_.reset();
    return;
  }
  connect(planner_, &TaskPlannerPopover::closed, this, [this](bool) {
    planner_ = nullptr;
    plannerID_.reset();
    // Renewed a turn later; the screen's keyboard watcher answers a new token by giving the key
    // view the focus.
    onNextTurn(this, [this] {
      if (list_) list_->renewFocusToken();
    });
  });
}

void TaskTable::closePlanner() {
  if (planner_) planner_->close();
  // Cleared here too, whether or not closing has already run the handler set in planTask().
  planner_ = nullptr;
  plannerID_.reset();
}

void TaskTable::moveTask(const QString& id, QWidget* row) {
  if (!input_ || input_->readOnly || !hooks_.move) return;
  hooks_.move(id, row);
}

void TaskTable::trashTask(const QString& id) {
  if (!input_ || input_->readOnly) return;
  // Goes through removal_, the alert presenter made for this table.
  requestTrashWriting(store_, *removal_, ContentRef::block(id));
}

} // namespace velmora

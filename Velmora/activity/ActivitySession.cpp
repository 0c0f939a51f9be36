/*
 * Keeps the history screen's state and moves it between days, rows and filters. Moves of the rail
 * end in jump(), which bounds the day, asks for the scroll and saves the anchor; moveDay() only
 * picks the target. Filter changes mark the groups as not loaded, while reload() also outdates the
 * running load and signals that a new one is wanted. Questions about a day go through an index of
 * positions into the loaded groups.
 */
#include "Velmora/activity/ActivitySession.h"

#include "Velmora/activity/HistoryLoading.h"

#include <algorithm>
#include <cmath>

namespace velmora {

ActivitySession::ActivitySession(const Clock& clock, const ZoneSource& zone, LocalSearch& search, QObject* parent)
    : QObject(parent), clock_(clock), zone_(zone), loader_(std::make_unique<HistoryLoader>(search)) {
  state_.anchor = today();
}

void ActivitySession::setWritingSearch(LocalSearch& search) {
  // The former loader is destroyed here, so a reference taken from loader() earlier no longer
  // holds.
  loader_ = std::make_unique<HistoryLoader>(search);
}

ActivitySession::~ActivitySession() = default;

void ActivitySession::write(const std::function<void(ActivitySnapshot&)>& change) {
  change(state_);
  Q_EMIT changed();
  navigation_.update(state_.scrollID, state_.atLatest);
}

void ActivitySession::setError(std::optional<QString> error) {
  if (error == error_) return;
  error_ = std::move(error);
  Q_EMIT errorChanged();
}

void ActivitySession::renewSearchFocus() {
  searchFocus_ = QUuid::createUuid();
  Q_EMIT searchFocusChanged();
}

QUuid ActivitySession::renewRequest() {
  requestID_ = QUuid::createUuid();
  return requestID_;
}

void ActivitySession::indexDays() {
  // Whoever changes the groups must renew groupsVersion too; otherwise the index keeps old
  // positions, which may name the wrong group or lie past the end.
  if (indexedVersion_ == state_.groupsVersion) return;
  indexedVersion_ = state_.groupsVersion;
  dayIndex_.clear();
  // Positions are added in rising order, so each day keeps the order of the loaded groups: days A,
  // A, B give A the positions 0 and 1, and B the position 2.
  for (qsizetype i = 0; i < state_.groups.size(); ++i) dayIndex_[state_.groups[i].day.seconds].push_back(i);
}

// The lookup compares exact seconds, so `day` must be the very instant the groups carry, not some
// time within that day. The returned pointers lead into the state's groups and hold only until
// those change.
std::vector<const ActivityGroup*> ActivitySession::entries(Timestamp day) {
  indexDays();
  std::vector<const ActivityGroup*> found;
  const auto at = dayIndex_.find(day.seconds);
  if (at == dayIndex_.end()) return found;
  const ActivitySnapshot& state = state_;
  found.reserve(at->second.size());
  for (qsizetype i : at->second) found.push_back(&state.groups[i]);
  return found;
}

bool ActivitySession::hasEntries(Timestamp day) {
  indexDays();
  return dayIndex_.contains(day.seconds);
}

void ActivitySession::reload() {
  write([](ActivitySnapshot& s) { s.loaded = false; });
  // Renewed before refreshChanged(): a load started in direct answer to the signal would otherwise
  // be outdated by this very call.
  renewRequest();
  refresh_ = QUuid::createUuid();
  Q_EMIT refreshChanged();
}

void ActivitySession::refreshOverview() {
  write([](ActivitySnapshot& s) { s.day.reset(); });
  reload();
}

// Unlike reset(), this asks for no new load, since the snapshot brings its own groups and loaded
// flag. An earlier load is outdated first, so it cannot replace them.
void ActivitySession::restore(const ActivitySnapshot& snapshot) {
  renewRequest();
  write([&](ActivitySnapshot& s) { s = snapshot; });
  setError(std::nullopt);
}

void ActivitySession::reset() {
  ActivitySnapshot fresh;
  fresh.anchor = today();
  write([&](ActivitySnapshot& s) { s = std::move(fresh); });
  source_.reset();
  renewRequest();
  refresh_ = QUuid::createUuid();
  Q_EMIT refreshChanged();
}

// Sets the anchor alone; unlike jump(), it neither asks for a scroll nor saves the anchor again.
void ActivitySession::restoreAnchor(Timestamp anchor) {
  write([&](ActivitySnapshot& s) { s.anchor = anchor; });
}

void ActivitySession::jump(Timestamp date) {
  const DayCalendar days = calendar();
  const Timestamp anchor = std::min(days.startOfDay(date), today());
  write([&](ActivitySnapshot& s) {
    s.anchor = anchor;
    s.scrollID = anchor;
    // The old offset belongs to the place being left. The new request id makes even a second jump
    // to the same day count as a new one.
    s.railOffset.reset();
    s.scrollRequest = QUuid::createUuid();
  });
  if (saveAnchor_) saveAnchor_(anchor);
}

void ActivitySession::recordViewport(double offset, double width, bool atLatest, const HistoryRailLayout& layout) {
  if (state_.day || !std::isfinite(offset) || !std::isfinite(width) || width <= 0) return;
  const std::optional<Timestamp> visible = layout.visibleDay(offset, width);
  state_.railOffset = offset;
  state_.atLatest = atLatest;
  // The anchor is saved only when another day comes into view, not on every report while scrolling
  // within one day.
  if (visible && visible != state_.scrollID) {
    state_.scrollID = visible;
    if (saveAnchor_) saveAnchor_(*visible);
  }
  navigation_.update(state_.scrollID, state_.atLatest);
}

void ActivitySession::recordDetailPosition(const std::optional<QString>& rowID, Timestamp day) {
  // A report for a day that is no longer the open one is dropped, so it cannot set the row of the
  // new day.
  if (state_.day == day) state_.rowID = rowID;
}

// Expects the slots in rising order of start, so the first match from either end is the nearest.
// With slots starting on days 1, 5 and 9 and the rail at 5, a step of -1 goes to 1 and a step of 1
// to 9. Only the sign of `step` counts while a slot is found.
void ActivitySession::moveDay(int step, const std::vector<HistoryRailSlot>& slots) {
  const Timestamp current = state_.scrollID.value_or(state_.anchor);
  std::optional<Timestamp> target;
  if (step < 0) {
    for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot)
      if (slot->start < current) {
        target = slot->start;
        break;
      }
  } else {
    for (const HistoryRailSlot& slot : slots)
      if (slot.start > current) {
        target = slot.start;
        break;
      }
  }
  if (!target) {
    // Counted in calendar days rather than in hours, so a day shortened or lengthened by a clock
    // change is still one step.
    const QDate moved = calendar().dateOf(current).addDays(step);
    if (moved.isValid()) target = calendar().startOf(moved);
  }
  if (target) jump(*target);
}

void ActivitySession::selectRow(int step) {
  const Timestamp day = state_.day.value_or(state_.scrollID.value_or(state_.anchor));
  const std::vector<const ActivityGroup*> rows = entries(day);
  if (rows.empty()) return;
  const qsizetype count = qsizetype(rows.size());
  // Without a selection the index starts just outside the list. With three rows, a step of 1 gives
  // row 0 and a step of -1 gives row 2; a further step of 1 from row 2 is held at 2. A selection
  // that is not among this day's rows counts as none.
  qsizetype index = step > 0 ? -1 : count;
  if (state_.selection) {
    const auto found = std::ranges::find_if(rows, [&](const ActivityGroup* g) { return g->id == *state_.selection; });
    if (found != rows.end()) index = found - rows.begin();
  }
  const qsizetype next = std::clamp<qsizetype>(index + step, 0, count - 1);
  const QString id = rows[std::size_t(next)]->id;
  write([&](ActivitySnapshot& s) {
    s.selection = id;
    if (s.day) s.rowID = id;
  });
}

void ActivitySession::changeDetailDay(int step) {
  if (!state_.day) return;
  const QDate moved = calendar().dateOf(*state_.day).addDays(step);
  if (!moved.isValid()) return;
  const Timestamp day = calendar().startOf(moved);
  write([&](ActivitySnapshot& s) {
    s.day = day;
    // The remembered top row belonged to the day just left.
    s.rowID.reset();
  });
}

// Changes the overview's query even while a day is open, as setScope() does for the scope. Neither
// calls reload(); they only mark the groups as outdated and tell observers.
void ActivitySession::setQuery(const QString& query) {
  if (query == state_.query) return;
  write([&](ActivitySnapshot& s) {
    s.query = query;
    s.selection.reset();
    s.loaded = false;
  });
}

void ActivitySession::setScope(ActivityScope scope) {
  write([&](ActivitySnapshot& s) {
    s.scope = scope;
    s.selection.reset();
    s.loaded = false;
  });
}

void ActivitySession::showAllForDay() {
  write([](ActivitySnapshot& s) {
    s.dayQuery.clear();
    s.dayScope = ActivityScope::all;
  });
  reload();
}

void ActivitySession::showAllActivity() {
  write([](ActivitySnapshot& s) {
    s.query.clear();
    s.scope = ActivityScope::all;
  });
  reload();
}

void ActivitySession::setExpanded(const QString& groupID, bool expanded) {
  write([&](ActivitySnapshot& s) {
    if (expanded)
      s.expanded.insert(groupID);
    else
      s.expanded.remove(groupID);
  });
}

void ActivitySession::raiseDetailLimit(const QString& groupID) {
  // A group without an entry reads as one page, so the first raise stores 100 and the next 150.
  const int limit = detailLimit(groupID) + kDetailPage;
  write([&](ActivitySnapshot& s) { s.detailLimits.insert(groupID, limit); });
}

} // namespace velmora

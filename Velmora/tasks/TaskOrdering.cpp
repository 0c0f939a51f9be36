/*
 * Sorts rows by index: group numbers, dates and, for due-date order, day keys are worked out once
 * per row, and one comparator reads them. A flat list is sorted directly; once a row has
 * ancestors, rows are gathered into families, each ranked by a single lead row and laid out whole.
 * The check on two versions of a row rebuilds the same keys, so a new sort criterion has to go
 * into both.
 */
#include "Velmora/tasks/TaskOrdering.h"

#include "core/tasks/TaskCalendar.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace velmora::TaskOrdering {

namespace {

// A time comes only with a day: both builders leave it empty when no day was found. sameKey relies
// on the defaulted equality.
struct DateKey {
  std::optional<TaskDay> day;
  std::optional<Timestamp> time;
  friend bool operator==(const DateKey&, const DateKey&) = default;
};

// Takes the earliest of the due day, the planned day and today (if a reminder falls on it),
// ignoring later days. With today the 10th, due the 8th and a reminder at 15:00, the key is the
// 8th without a time; due the 12th instead, it is the 10th at 15:00.
DateKey todayKey(const TaskRecord& row, const TaskDay& today, Timestamp now, const DateEnvironment& environment) {
  std::optional<Timestamp> earliestToday;
  for (const DateMention& reminder : row.reminders())
    if (reminder.dayOffset(now, environment) == 0 && (!earliestToday || reminder.date < *earliestToday))
      earliestToday = reminder.date;
  std::optional<TaskDay> day;
  const auto consider = [&](const std::optional<TaskDay>& candidate) {
    if (candidate && *candidate <= today && (!day || *candidate < *day)) day = candidate;
  };
  if (row.block.task) {
    consider(row.block.task->due);
    consider(row.block.task->planned);
  }
  if (earliestToday) consider(today);
  DateKey key{day, std::nullopt};
  // A reminder of today says nothing about an older day, so overdue rows carry no time and tie on
  // their day.
  if (day && *day == today) key.time = earliestToday;
  return key;
}

// The due day wins over the planned day, and the chosen reminder gives the day only when the task
// has neither. For due the 12th with reminders on the 11th at 09:00 and the 12th at 14:00 and
// 10:00, the key is the 12th at 10:00.
DateKey allKey(const TaskRecord& row, Timestamp now, const DateEnvironment& environment) {
  // Held in a local because chosen points into it.
  const std::vector<DateMention> reminders = row.reminders();
  const DateMention* chosen = nullptr;
  for (const DateMention& reminder : reminders)
    if (reminder.dayOffset(now, environment) >= 0 && (!chosen || reminder.date < chosen->date)) chosen = &reminder;
  // With no reminder from today on, the latest past one stands in.
  if (!chosen)
    for (const DateMention& reminder : reminders)
      if (!chosen || reminder.date > chosen->date) chosen = &reminder;
  std::optional<TaskDay> day;
  if (row.block.task) day = row.block.task->due ? row.block.task->due : row.block.task->planned;
  if (!day && chosen) day = taskDay(chosen->date, chosen->timeZone(environment));
  DateKey key{day, std::nullopt};
  if (!day) return key;
  for (const DateMention& reminder : reminders)
    if (taskDay(reminder.date, reminder.timeZone(environment)) == *day && (!key.time || reminder.date < *key.time))
      key.time = reminder.date;
  return key;
}

// Missing dates become the distant past, which the newest-first order puts last.
Timestamp sortDate(const TaskRecord& row, TaskListPage page) {
  if (!row.block.task) return kDistantPast;
  const std::optional<Timestamp>& date =
      page == TaskListPage::completed ? row.block.task->completed : row.block.task->created;
  return date.value_or(kDistantPast);
}

DateKey dateKey(const TaskRecord& row, TaskListPage page, Timestamp now, const DateEnvironment& environment) {
  return page == TaskListPage::today ? todayKey(row, taskDay(now, environment.currentCalendar()), now, environment)
                                     : allKey(row, now, environment);
}

} // namespace

// Stricter than the order needs: the creation date counts even under due-date order, so a row that
// would not move can still give false.
bool sameKey(const TaskRecord& a, const TaskRecord& b, TaskListPage page, TaskListSort sort, Timestamp now,
             const DateEnvironment& environment) {
  if (a.sourceID != b.sourceID || a.position != b.position || a.ancestorIDs != b.ancestorIDs) return false;
  if (sortDate(a, page) != sortDate(b, page)) return false;
  const bool byDueDate = page != TaskListPage::completed && sort == TaskListSort::dueDate;
  return !byDueDate || dateKey(a, page, now, environment) == dateKey(b, page, now, environment);
}

std::vector<TaskRecord> sorted(std::vector<TaskRecord> rows, TaskListPage page, TaskListSort sort, Timestamp now,
                               const DateEnvironment& environment) {
  const std::size_t count = rows.size();
  if (count < 2) return rows;

  std::vector<int> groups(count);
  QHash<QString, int> sources;
  int absentSource = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<QString>& source = rows[i].sourceID;
    // The next free number counts the group without a source too: sources A, none, B, A get 0, 1,
    // 2, 0.
    const int next = static_cast<int>(sources.size()) + (absentSource >= 0 ? 1 : 0);
    if (!source) {
      if (absentSource < 0) absentSource = next;
      groups[i] = absentSource;
    } else {
      groups[i] = sources.contains(*source) ? sources.value(*source) : sources.insert(*source, next).value();
    }
  }

  std::vector<Timestamp> dates(count);
  for (std::size_t i = 0; i < count; ++i) dates[i] = sortDate(rows[i], page);
  const bool byDueDate = page != TaskListPage::completed && sort == TaskListSort::dueDate;
  std::vector<DateKey> keys;
  if (byDueDate) {
    const TaskDay current = taskDay(now, environment.currentCalendar());
    keys.reserve(count);
    for (const TaskRecord& row : rows)
      keys.push_back(page == TaskListPage::today ? todayKey(row, current, now, environment)
                                                 : allKey(row, now, environment));
  }

  // Two different rows never tie, since each path ends on the index.
  const auto before = [&](std::size_t i, std::size_t j) {
    if (page == TaskListPage::completed || !byDueDate) {
      if (page == TaskListPage::all && groups[i] != groups[j]) return groups[i] < groups[j];
      if (dates[i] != dates[j]) return dates[i] > dates[j];
      return i < j;
    }
    if (page == TaskListPage::all && groups[i] != groups[j]) return groups[i] < groups[j];
    const DateKey& a = keys[i];
    const DateKey& b = keys[j];
    if (a.day && b.day && *a.day != *b.day) return *a.day < *b.day;
    // Rows with a day precede rows without; below, timed rows precede untimed ones of the same
    // day.
    if (a.day.has_value() != b.day.has_value()) return a.day.has_value();
    if (a.time && b.time && *a.time != *b.time) return *a.time < *b.time;
    if (a.time.has_value() != b.time.has_value()) return a.time.has_value();
    return i < j;
  };

  std::vector<std::size_t> order;
  const bool nested = std::ranges::any_of(rows, [](const TaskRecord& row) { return !row.ancestorIDs.empty(); });
  if (!nested) {
    order.resize(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, before);
  } else {
    QSet<QString> listed;
    listed.reserve(static_cast<qsizetype>(count));
    for (const TaskRecord& row : rows) listed.insert(row.id());
    QHash<QString, std::size_t> familyOf;
    std::vector<std::vector<std::size_t>> families;
    for (std::size_t i = 0; i < count; ++i) {
      QString key = rows[i].id();
      // The first listed ancestor wins: for ancestors P, Q the key is P, or Q if P is not listed.
      // A row without one is keyed by its own id, so it meets its descendants whichever comes
      // first.
      for (const QString& ancestor : rows[i].ancestorIDs)
        if (listed.contains(ancestor)) {
          key = ancestor;
          break;
        }
      auto found = familyOf.constFind(key);
      if (found == familyOf.cend()) {
        found = familyOf.insert(key, families.size());
        families.emplace_back();
      }
      families[*found].push_back(i);
    }
    std::vector<std::size_t> leads(families.size());
    for (std::size_t f = 0; f < families.size(); ++f) {
      std::vector<std::size_t>& members = families[f];
      // Context rows may lead only a family made of nothing else. This also ensures best is set,
      // as no family is empty.
      const bool allContext = std::ranges::all_of(members, [&](std::size_t i) { return rows[i].isContext; });
      std::optional<std::size_t> best;
      for (std::size_t i : members)
        if ((allContext || !rows[i].isContext) && (!best || before(i, *best))) best = i;
      leads[f] = *best;
      std::ranges::stable_sort(members, [&](std::size_t i, std::size_t j) {
        if (rows[i].position != rows[j].position) return rows[i].position < rows[j].position;
        return i < j;
      });
    }
    std::vector<std::size_t> familyOrder(families.size());
    std::iota(familyOrder.begin(), familyOrder.end(), std::size_t{0});
    std::ranges::stable_sort(familyOrder, [&](std::size_t a, std::size_t b) { return before(leads[a], leads[b]); });
    order.reserve(count);
    for (std::size_t f : familyOrder) order.insert(order.end(), families[f].begin(), families[f].end());
  }

  std::vector<TaskRecord> result;
  result.reserve(count);
  // Each index occurs once in order, so no moved-from row is read.
  for (std::size_t i : order) result.push_back(std::move(rows[i]));
  return result;
}

} // namespace velmora::TaskOrdering

/*
 * Works out which rows of the task table carry a heading, returning one entry per row with none
 * where no heading is drawn. Each page has its own rule, and a heading appears where a row starts
 * a new group compared with the rows before it. The rows are taken in the order given and never
 * sorted, so a group that comes back later is headed again.
 */
#include "Velmora/tasks/views/TaskHeadings.h"

#include "core/tasks/TaskCalendar.h"

#include <QHash>

namespace velmora {

namespace {

// Groups are told apart by source ID, not name: rows from A, A, B, A get headings at 0, 2 and 3.
std::vector<std::optional<QString>> allPageHeadings(const std::vector<TaskRecord>& items) {
  std::vector<std::optional<QString>> headings(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    if (i == 0 || items[i].sourceID != items[i - 1].sourceID)
      headings[i] = items[i].sourceName.value_or(QStringLiteral("Quick tasks"));
  return headings;
}

std::vector<std::optional<QString>> completedPageHeadings(const std::vector<TaskRecord>& items,
                                                          const DateEnvironment& dates) {
  // Each family is dated by the latest completion among its rows.
  QHash<QString, Timestamp> families;
  for (const TaskRecord& row : items) {
    if (row.isContext || !row.block.task || !row.block.task->completed) continue;
    // The first ancestor is the key because the loop below looks families up by the top-level
    // row's own ID. An unfinished or context parent is thus dated by its completed subtasks.
    const QString& family = row.ancestorIDs.empty() ? row.id() : row.ancestorIDs.front();
    const Timestamp completed = *row.block.task->completed;
    auto at = families.find(family);
    if (at == families.end())
      families.insert(family, completed);
    else if (*at < completed)
      *at = completed;
  }

  std::vector<std::optional<QString>> headings(items.size());
  const DateCalendar calendar = dates.currentCalendar();
  const Timestamp now = dates.now();
  const QTimeZone zone = timeZone(calendar);
  // The day of the current group; none right after an undated family.
  TaskDay current{};
  bool grouped = false;
  // Starts true so that an undated family at the top gets its heading.
  bool previousDated = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TaskRecord& row = items[i];
    // Subtasks leave the grouping state untouched, so they never split a run of top-level rows.
    if (!row.ancestorIDs.empty()) continue;
    const auto family = families.constFind(row.id());
    if (family == families.constEnd()) {
      if (i == 0 || previousDated) headings[i] = QStringLiteral("Earlier completed tasks");
      // Forgetting the day makes the next dated family show its heading again. Families dated
      // Monday, Monday, none, none, Monday get headings at 0, 2 and 4.
      grouped = false;
      previousDated = false;
      continue;
    }
    previousDated = true;
    // The day is taken in the calendar's time zone, so completions on either side of local
    // midnight fall under different headings.
    const TaskDay day = taskDay(*family, calendar);
    if (grouped && current == day && i != 0) continue;
    headings[i] = day.label(now, zone, dates.locale);
    current = day;
    grouped = true;
  }
  return headings;
}

} // namespace

std::vector<std::optional<QString>> taskHeadings(const std::vector<TaskRecord>& items, TaskListPage page,
                                                 const DateEnvironment& dates) {
  switch (page) {
  case TaskListPage::today: return std::vector<std::optional<QString>>(items.size());
  case TaskListPage::all: return allPageHeadings(items);
  case TaskListPage::completed: return completedPageHeadings(items, dates);
  }
  return std::vector<std::optional<QString>>(items.size());
}

} // namespace velmora

/*
 * Turns the full list of records into one page's rows. Texts are folded once when the set is
 * built; each page request then marks matches by index, adds their ancestors and hands copies to
 * TaskOrdering::sorted. Small helpers give a row's place by id and the minute a page belongs to.
 */
#include "Velmora/tasks/TaskPageRows.h"

#include "Velmora/tasks/TaskOrdering.h"

#include "core/foundation/TextFolding.h"
#include "core/foundation/TextTrim.h"
#include "core/tasks/TaskCalendar.h"

#include <cmath>

namespace velmora {

// folded and index refer to records by position, so records must not be reordered or changed
// without rebuilding both. If two records shared an id, the index would keep the later one.
TaskRowSet TaskRowSet::make(std::vector<TaskRecord> records) {
  TaskRowSet set;
  set.records = std::move(records);
  set.folded.reserve(set.records.size());
  set.index.reserve(static_cast<qsizetype>(set.records.size()));
  for (std::size_t i = 0; i < set.records.size(); ++i) {
    const TaskRecord& row = set.records[i];
    set.folded.push_back({foldedForSearch(row.text), foldedForSearch(row.sourceName.value_or(QString())),
                          foldedForSearch(row.parent.value_or(QString()))});
    set.index.insert(row.id(), i);
  }
  return set;
}

QHash<QString, int> taskPositions(const std::vector<TaskRecord>& rows) {
  QHash<QString, int> positions;
  positions.reserve(static_cast<qsizetype>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) positions.insert(rows[i].id(), static_cast<int>(i));
  return positions;
}

TaskPage TaskPage::make(std::vector<TaskRecord> rows) {
  TaskPage page{std::move(rows), {}};
  // Read from page.rows, since rows has been moved from.
  page.positions = taskPositions(page.rows);
  return page;
}

std::int64_t taskPageMinute(Timestamp now) {
  // Floor rather than truncation keeps minutes even before the epoch: 119 s gives 1, -1 s gives
  // -1.
  return static_cast<std::int64_t>(std::floor(now.unixSeconds() / 60.0));
}

bool onTaskPage(const TaskRecord& row, const TaskPageQuery& query, Timestamp now, const TaskDay& current,
                const DateEnvironment& dates) {
  switch (query.page) {
  case TaskListPage::today:
    // Retained rows skip both the checked and the day test.
    return (!row.block.checked && row.isToday(now, current, dates)) || query.retained.contains(row.id());
  case TaskListPage::all: return !row.block.checked || query.retained.contains(row.id());
  case TaskListPage::completed: return row.block.checked;
  }
  return false;
}

std::vector<TaskRecord> taskPage(const TaskRowSet& set, const TaskPageQuery& query, Timestamp now,
                                 const DateEnvironment& dates) {
  const QString trimmed = trimmedWhitespace(query.query);
  const QString folded = foldedForSearch(trimmed);
  const TaskDay current = taskDay(now, dates.currentCalendar());
  const std::vector<TaskRecord>& records = set.records;
  // Rows are marked by index; only the ancestors of matches need their ids.
  std::vector<char> matched(records.size(), 0);
  QSet<QString> ancestors;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TaskRecord& row = records[i];
    if (query.workspaceID && !row.workspaces.contains(*query.workspaceID)) continue;
    if (!trimmed.isEmpty()) {
      const TaskRowSet::Folded& texts = set.folded[i];
      if (!texts.text.contains(folded) && !texts.name.contains(folded) && !texts.parent.contains(folded)) continue;
    }
    if (!onTaskPage(row, query, now, current, dates)) continue;
    matched[i] = 1;
    for (const QString& ancestor : row.ancestorIDs) ancestors.insert(ancestor);
  }
  std::vector<TaskRecord> rows;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // An ancestor of a match comes in even if it failed the workspace, text or page test, as with
    // a checked parent of an open task.
    if (!matched[i] && (ancestors.isEmpty() || !ancestors.contains(records[i].id()))) continue;
    rows.push_back(records[i]);
    rows.back().isContext = !matched[i];
  }
  // isContext must be set by now, because the sort picks family leads by it.
  return TaskOrdering::sorted(std::move(rows), query.page, query.sort, now, dates);
}

} // namespace velmora

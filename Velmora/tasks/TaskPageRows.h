#pragma once
// The task list's rows as the session keeps them, and the rows one page
// shows: values and pure functions, so that both can be made on the row
// worker and handed to the session whole.
//
// A TaskRowSet is the prepared rows with their texts folded for the filter
// and an index by id. taskPage() filters and orders them for a page, a
// filter, a workspace and a sort at a given moment.

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationSnapshots.h"

#include "core/dates/DateEnvironment.h"
#include "core/foundation/Timestamp.h"
#include "core/tasks/TaskRecord.h"
#endif

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

struct TaskRowSet {
  struct Folded {
    QString text;
    QString name;
    QString parent;
  };
  std::vector<TaskRecord> records;
  // folded[i] is records[i]'s texts, folded once for the filter.
  std::vector<Folded> folded;
  QHash<QString, std::size_t> index;

  static TaskRowSet make(std::vector<TaskRecord> records);
};

// What a page's rows depend on besides the rows and the moment.
struct TaskPageQuery {
  TaskListPage page = TaskListPage::today;
  QString query;
  std::optional<QString> workspaceID;
  TaskListSort sort = TaskListSort::dueDate;
  // Rows kept on the page after they left it (checked on Today or All).
  QSet<QString> retained;
  friend bool operator==(const TaskPageQuery&, const TaskPageQuery&) = default;
};

// Each row's place on a page, by id.
QHash<QString, int> taskPositions(const std::vector<TaskRecord>& rows);

// A page's rows in order and their places, made together (off the GUI
// thread when the page is) and shared by the session and the table.
struct TaskPage {
  std::vector<TaskRecord> rows;
  QHash<QString, int> positions;
  static TaskPage make(std::vector<TaskRecord> rows);
};

// A page made ahead of the session's asking, for a query and a minute.
struct PreparedTaskPage {
  TaskPageQuery query;
  std::int64_t minute = 0;
  std::vector<TaskRecord> rows;
  // The rows' places when they were indexed with the rows; else made on taking.
  QHash<QString, int> positions;
};

// The minute a page made at `now` holds for.
std::int64_t taskPageMinute(Timestamp now);

// Whether the row belongs on the query's page, its filter and workspace
// aside (`current` is the day of `now`).
bool onTaskPage(const TaskRecord& row, const TaskPageQuery& query, Timestamp now, const TaskDay& current,
                const DateEnvironment& dates);

// The page's rows: those on it that match, with the ancestors of matches
// as context rows, in the page's order.
std::vector<TaskRecord> taskPage(const TaskRowSet& rows, const TaskPageQuery& query, Timestamp now,
                                 const DateEnvironment& dates);

} // namespace velmora

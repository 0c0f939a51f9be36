#pragma once
// The headings above the task table's rows: none on Today; on All one per
// run of rows from the same thought ("Quick tasks" for standalone ones); on
// Completed one per completion day of the top-level rows, a family dated by
// its latest completion, subtasks never headed, and undated families headed
// "Earlier completed tasks" once per run.

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationSnapshots.h"

#include "core/dates/DateEnvironment.h"
#include "core/tasks/TaskRecord.h"
#endif

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

std::vector<std::optional<QString>> taskHeadings(const std::vector<TaskRecord>& items, TaskListPage page,
                                                 const DateEnvironment& dates);

} // namespace velmora

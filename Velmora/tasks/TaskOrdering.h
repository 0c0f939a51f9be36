#pragma once
// The display order of a task page's rows. Completed: newest completion
// first. Otherwise by the page's sort: recently added (newest creation
// first) or due date (a day, then a reminder time, from the due day, the
// planned day and the reminders; on Today an overdue task files under its
// oldest overdue day, on All the reminder nearest from today on counts). On
// All, rows of one source stay together, sources in order of first
// appearance. A row nested under other listed rows travels with its
// outermost listed ancestor as a family in document order, placed where its
// best non-context member goes. Every tie ends on the input order.
//
// Pure: a function of the rows, page, sort and moment (days read in the
// environment's calendar, a reminder's day in its own zone).

#include "Velmora/store/NavigationSnapshots.h"

#include "core/dates/DateEnvironment.h"
#include "core/foundation/Timestamp.h"
#include "core/tasks/TaskRecord.h"

#include <vector>

namespace velmora::TaskOrdering {

std::vector<TaskRecord> sorted(std::vector<TaskRecord> rows, TaskListPage page, TaskListSort sort, Timestamp now,
                               const DateEnvironment& environment);

// Whether two versions of a row of one source sort alike against any other
// row: a row whose key stayed keeps its place.
bool sameKey(const TaskRecord& a, const TaskRecord& b, TaskListPage page, TaskListSort sort, Timestamp now,
             const DateEnvironment& environment);

} // namespace velmora::TaskOrdering

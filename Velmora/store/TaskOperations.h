#pragma once
// The store's task operations. Each edit works on a copy of the library
// with the task edits, lands as one undo step that never merges with
// another, and keeps the task list in step; a read-only library, an id that
// names no available to-do or a blank draft change nothing, silently.
//
// - createTask: the composer's draft (line breaks become U+2028, so a task
//   is one block) at the end of the chosen thought, or standalone; planned
//   today on the Today page. Under a workspace filter the thought must be a
//   kept card of that workspace. "New task", scope "tasks".
// - toggleTask: completes or reopens one to-do (completeTasks, TaskCompletion.h).
// - planTasks: one planned day for several tasks. "Plan tasks", scope "tasks".
// - updateTaskPlan: one task's planning from the planner, keeping its
//   standalone flag, creation and completion; each given chip replaces the
//   chip of its id in the text. "Plan task", in "tasks" while the task
//   screen shows, else in the current view's scope.
// - openTaskFromList: selects the row, then opens its thought at the block,
//   or turns a standalone task's row into its editor in place.
//
// Days are read in the environment's zone. GUI thread only.

#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMention.h"
#include "core/tasks/TaskDay.h"
#include "core/tasks/TaskPlanning.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class AppStore;
struct OpeningContext;

// The store's clock with the process's zone and locale.
DateEnvironment storeDates(const AppStore& store);

// CR LF, CR and LF each become U+2028.
QString taskText(const QString& draft);

void createTask(AppStore& store);
void toggleTask(AppStore& store, const QString& blockID);
void planTasks(AppStore& store, const std::vector<QString>& blockIDs, std::optional<TaskDay> day);
void updateTaskPlan(AppStore& store, const QString& blockID, const TaskPlanning& planning,
                    const std::vector<DateMention>& inlineReminders);
void openTaskFromList(AppStore& store, OpeningContext& context, const QString& blockID);

} // namespace velmora

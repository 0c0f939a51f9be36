#pragma once
// The task list derived from the library: one row per to-do block that
// counts as a task, in base order (tasks without a thought first, oldest
// created first; then thoughts newest first, ties by id; each thought's
// tasks in document order).
//
// A to-do counts when it is not in the block trash and, when a thought lists
// it, that thought is not trashed; a to-do no thought lists counts only as a
// standalone task. Blank to-dos are left out unless standalone, named by
// `includingEmptyID` (the row being edited) or enclosing a listed task.
// Nesting comes from indents: a block of any kind at the same or a smaller
// indent ends the to-dos above it.
//
// Pure and linear in the library; safe on any thread with its own copy. A
// build whose `cancel` flag is raised stops early and gives no rows.

#include "core/model/Collection.h"
#include "core/tasks/TaskRecord.h"

#include <QString>

#include <atomic>
#include <optional>
#include <vector>

namespace velmora::TaskCatalog {

std::vector<TaskRecord> records(const Collection& library, const std::optional<QString>& includingEmptyID = {},
                                const std::atomic<bool>* cancel = nullptr);

} // namespace velmora::TaskCatalog

#pragma once
// The library edits that make, plan and complete tasks. Each changes the
// caller's library in place and refuses silently (changing nothing) what it
// cannot do; none touches undo, the session or the disk.
//
// - addTask: a new to-do at the end of a thought (recorded in the location
//   index), or a standalone task in no thought when none is named. The text
//   is kept exactly, but blank text, an unknown or trashed thought refuse.
// - planTask: an available to-do's planned day (none clears it). Inline
//   chips its reminder follows move to the new day at their own hour and
//   minute in their own zone (a skipped time becomes the next existing one,
//   a repeated one its first); clearing the day switches their reminder off
//   and ends the link.
// - completeTask: checks or unchecks a to-do and stamps or clears its
//   completion; a to-do already in that state keeps its first stamp.
// - setTaskCompletion: the same for every available to-do named (each once),
//   with the undo step holding just those blocks: "Complete task" or
//   "Reopen task", empty when nothing changed.

#include "core/dates/DateEnvironment.h"
#include "core/foundation/Timestamp.h"
#include "core/history/HistoryEntry.h"
#include "core/model/Collection.h"
#include "core/tasks/TaskDay.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

std::optional<QString> addTask(Collection& library, const QString& text, std::optional<TaskDay> planned,
                               const std::optional<QString>& thoughtID, Timestamp now);

void planTask(Collection& library, const QString& blockID, std::optional<TaskDay> day,
              const DateEnvironment& environment);

void completeTask(Collection& library, const QString& blockID, bool checked, Timestamp now);

HistoryEntry setTaskCompletion(Collection& library, const std::vector<QString>& blockIDs, bool checked, Timestamp now);

} // namespace velmora

#pragma once
// Turns one undo step into the activity it stands for and appends it to the
// ledger: thoughts and saved workspaces created, edited, renamed, trashed or
// restored; tasks (to-do blocks) created, completed, reopened, planned,
// rescheduled, edited, trashed or restored. Connections, block locations and
// view state are not activity. Visits, imports and reversals are recorded
// elsewhere.
//
// A block change counts for its owner: the thought that holds the block in
// the library after the step, else the first thought change of the step
// whose earlier block list named it, else the block itself as a standalone
// task. Events about a task inside a thought carry the task's id and text;
// an event about a standalone task carries the block id only in its target
// and in its id. All events of one call share the operation, the time and so
// the local day, and two with the same target, kind and task share an id: the
// later one replaces the earlier when stored.
//
// Nothing is built while recording is off.

#include "core/activity/ActivityLedger.h"
#include "core/activity/DayCalendar.h"
#include "core/history/HistoryEntry.h"
#include "core/model/Collection.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// `library` is the library after the step; `workspaceID` the workspace that
// was current (its id and title go with every event when it is saved).
void recordActivityOfStep(ActivityLedger& ledger, const HistoryEntry& entry, const Collection& library,
                          const QString& operation, const QString& deviceID, const std::optional<QString>& workspaceID,
                          Timestamp at, const DayCalendar& calendar);

// The task-only edit test. Adding a to-do block to a thought changes the
// thought's block list as well as creating the task; the thought's "edited"
// event without a task is left out when the same step created a task in it
// (a "created" event with a task id for the same target) and changed no
// block that existed before beyond its check mark and task planning.
class TaskOnlyEditTest {
public:
  TaskOnlyEditTest(const HistoryEntry& entry, const std::vector<ActivityEvent>& candidates);
  bool drops(const ActivityEvent& candidate) const;

private:
  bool writingChanged_ = false;
  QSet<QString> createdTaskTargets_; // text ids of targets
};

} // namespace velmora

/*
 * Turns one history step into activity events. StepRecorder walks the step's changes and builds
 * candidates, taking owners and titles from the library; TaskOnlyEditTest then looks at the whole
 * list and drops edits that say no more than a task's creation. What remains goes to
 * appendActivity(), which applies the recording policy and stores it. The candidates must be
 * complete before the test is built, because it looks for created tasks among them.
 */
#include "core/activity/ActivityRecorder.h"

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QHash>

namespace velmora {

namespace {

bool isTodo(const Block& block) {
  return block.kind == BlockKind::todo;
}

// The block with its completion and planning taken from `before`.
bool changedBeyondTask(const Block& before, const Block& after) {
  // Both task fields are made equal first, so ticking a box alone gives false, while ticking it
  // and changing the text gives true.
  Block compared = after;
  compared.checked = before.checked;
  compared.task = before.task;
  return !(compared == before);
}

// Planning that exists but has none of the three set counts as no schedule.
bool hasSchedule(const std::optional<TaskPlanning>& planning) {
  return planning && (planning->planned || planning->due || planning->reminder);
}

// Missing planning equals planning with all three empty, and differences in its other fields are
// ignored.
bool scheduleDiffers(const std::optional<TaskPlanning>& a, const std::optional<TaskPlanning>& b) {
  const auto planned = [](const std::optional<TaskPlanning>& p) { return p ? p->planned : std::nullopt; };
  const auto due = [](const std::optional<TaskPlanning>& p) { return p ? p->due : std::nullopt; };
  const auto reminder = [](const std::optional<TaskPlanning>& p) { return p ? p->reminder : std::nullopt; };
  return planned(a) != planned(b) || due(a) != due(b) || reminder(a) != reminder(b);
}

// Serves a single step: it keeps references to most of its arguments, which must outlive it, and
// build() moves the events out, so it is called once.
class StepRecorder {
public:
  StepRecorder(const ActivityLedger& ledger, const HistoryEntry& entry, const Collection& library,
               const QString& operation, const QString& deviceID, const std::optional<QString>& workspaceID,
               Timestamp at, const DayCalendar& calendar)
      : ledger_(ledger),
        entry_(entry),
        library_(library),
        operation_(operation),
        deviceID_(deviceID),
        at_(at),
        offset_(calendar.offsetAt(at)),
        zone_(calendar.zoneID()) {
    if (workspaceID) {
      const Workspace* workspace = library.workspaces.find(*workspaceID);
      // An unknown or unsaved workspace leaves both id and title unset, and the events then carry
      // no workspace.
      if (workspace && workspace->saved) {
        workspaceID_ = *workspaceID;
        workspaceTitle_ = cutActivityTitle(workspace->title);
      }
    }
  }

  std::vector<ActivityEvent> build() {
    // Gathered before the other passes, which skip blocks and cells owned by a thought created in
    // this step. A new thought with three tasks thus gives one created event.
    QSet<QString> created;
    for (const ObjectChange<Thought>& change : entry_.thoughts)
      if (!change.before && change.after) created.insert(change.key);
    for (const ObjectChange<Thought>& change : entry_.thoughts) thoughtChange(change);
    for (const ObjectChange<Block>& change : entry_.blocks) blockChange(change, created);
    // A retyped table cell edits its table's owner.
    for (const CellChange& change : entry_.cells) cellChange(change, created);
    for (const ObjectChange<Timestamp>& change : entry_.trashBlocks) trashChange(change);
    for (const ObjectChange<Workspace>& change : entry_.workspaces) workspaceChange(change);
    return std::move(pending_);
  }

private:
  // Gives at most one event for each change: created, then trashed or restored, then renamed, then
  // edited. A thought that no longer exists gives none.
  void thoughtChange(const ObjectChange<Thought>& change) {
    if (!change.after) return;
    const ActivityTarget target = ActivityTarget::thought(change.key);
    if (!change.before) return add(target, ActivityKind::created, nullptr);
    const Thought& before = *change.before;
    const Thought& after = *change.after;
    if (before.trashed != after.trashed)
      return add(target, after.trashed ? ActivityKind::trashed : ActivityKind::restored, nullptr);
    // A title the user did not choose is no rename; such a change goes on to the block check.
    if (before.title != after.title && after.titleIsUserChosen == true) {
      add(target, ActivityKind::renamed, nullptr);
      // add() has just appended the renamed event, so the last one is that event.
      pending_.back().previousTitle = cutActivityTitle(before.title);
      return;
    }
    if (before.blocks != after.blocks) add(target, ActivityKind::edited, nullptr);
  }

  void blockChange(const ObjectChange<Block>& change, const QSet<QString>& created) {
    const ActivityTarget owner = ownerOf(change.key);
    if (owner.kind == ActivityTarget::Kind::thought && created.contains(owner.rawID)) return;
    if (!change.after) {
      // When a thought is removed together with its blocks, the missing owner gets no edit.
      if (owner.exists(library_)) add(owner, ActivityKind::edited, nullptr);
      return;
    }
    const Block& after = *change.after;
    const Block* before = change.before ? &*change.before : nullptr;
    if (isTodo(after)) {
      // Text turned into a task counts as a created task, just like a new block.
      if (!before || !isTodo(*before)) return add(owner, ActivityKind::created, &after);
      // These three checks are independent, so one change that ticks, replans and rewords a task
      // gives three events.
      if (before->checked != after.checked)
        add(owner, after.checked ? ActivityKind::completed : ActivityKind::reopened, &after);
      if (scheduleDiffers(before->task, after.task))
        add(owner, hasSchedule(before->task) ? ActivityKind::rescheduled : ActivityKind::planned, &after);
      if (changedBeyondTask(*before, after)) add(owner, ActivityKind::edited, &after);
      return;
    }
    // A task turned into another kind of block lands here and is an edit without a task.
    if (!before || !(*before == after)) add(owner, ActivityKind::edited, nullptr);
  }

  void cellChange(const CellChange& change, const QSet<QString>& created) {
    const ActivityTarget owner = ownerOf(change.key);
    if (owner.kind == ActivityTarget::Kind::thought && created.contains(owner.rawID)) return;
    if (!(change.before == change.after)) add(owner, ActivityKind::edited, nullptr);
  }

  void trashChange(const ObjectChange<Timestamp>& change) {
    // The change carries only a time, so the block is read from the library; blocks that are not
    // tasks give no event.
    const Block* block = library_.blocks.find(change.key);
    if (!block || !isTodo(*block)) return;
    add(ownerOf(change.key), change.after ? ActivityKind::trashed : ActivityKind::restored, block);
  }

  void workspaceChange(const ObjectChange<Workspace>& change) {
    if (!change.after || !change.after->saved) return;
    const ActivityTarget target = ActivityTarget::workspace(change.key);
    // Saving a workspace for the first time counts as creating it, even if it existed unsaved
    // before.
    if (!change.before || !change.before->saved) return add(target, ActivityKind::created, nullptr);
    const Workspace& before = *change.before;
    const Workspace& after = *change.after;
    if (before.trashed != after.trashed)
      return add(target, after.trashed ? ActivityKind::trashed : ActivityKind::restored, nullptr);
    if (before.title != after.title && after.manualTitle) {
      add(target, ActivityKind::renamed, nullptr);
      pending_.back().previousTitle = cutActivityTitle(before.title);
    }
  }

  ActivityTarget ownerOf(const QString& blockID) const {
    if (const Thought* holder = source(library_, ContentRef::block(blockID)))
      return ActivityTarget::thought(holder->id);
    // A block removed in this step may have no holder in the library, so the thoughts' earlier
    // block lists are searched. If none held it, the block itself is the target.
    for (const ObjectChange<Thought>& change : entry_.thoughts)
      if (change.before && std::ranges::find(change.before->blocks, blockID) != change.before->blocks.end())
        return ActivityTarget::thought(change.key);
    return ActivityTarget::task(blockID);
  }

  // Each title is worked out once per target. The reference leads into the cache and may not
  // survive the next insertion; add() copies it at once.
  const QString& titleOf(const ActivityTarget& target) {
    const QString key = target.id();
    auto found = titles_.constFind(key);
    if (found == titles_.constEnd()) found = titles_.insert(key, cutActivityTitle(target.title(library_)));
    return *found;
  }

  void add(const ActivityTarget& target, ActivityKind kind, const Block* task) {
    ActivityEvent event;
    // Two edits of one target in a step pass the same arguments here, and the ledger replaces an
    // event stored under an equal id.
    event.id = activityEventID(operation_, target, kind, task ? QStringView(task->id) : QStringView(), at_, offset_);
    event.operationID = operation_;
    event.generation = ledger_.policy.generation;
    event.deviceID = deviceID_;
    event.target = target;
    event.kind = kind;
    event.time = at_;
    event.zone = zone_;
    event.offset = offset_;
    event.title = titleOf(target);
    // When the task is itself the target, its id and title are already there and are not repeated.
    if (task && target.kind != ActivityTarget::Kind::task) {
      event.taskID = task->id;
      event.taskTitle = cutActivityTitle(plainText(library_, *task));
    }
    if (task && (kind == ActivityKind::planned || kind == ActivityKind::rescheduled) && task->task)
      event.scheduledDay = task->task->planned ? task->task->planned : task->task->due;
    event.workspaceID = workspaceID_;
    event.workspaceTitle = workspaceTitle_;
    pending_.push_back(std::move(event));
  }

  const ActivityLedger& ledger_;
  const HistoryEntry& entry_;
  const Collection& library_;
  const QString& operation_;
  const QString& deviceID_;
  Timestamp at_;
  std::int64_t offset_;
  QString zone_;
  std::optional<QString> workspaceID_;
  std::optional<QString> workspaceTitle_;
  QHash<QString, QString> titles_;
  std::vector<ActivityEvent> pending_;
};

} // namespace

// Without a created task inside another target there is nothing to drop, so the changes are not
// looked at.
TaskOnlyEditTest::TaskOnlyEditTest(const HistoryEntry& entry, const std::vector<ActivityEvent>& candidates) {
  for (const ActivityEvent& candidate : candidates)
    if (candidate.kind == ActivityKind::created && candidate.taskID) createdTaskTargets_.insert(candidate.target.id());
  if (createdTaskTargets_.isEmpty()) return;
  if (!entry.cells.empty()) writingChanged_ = true;
  for (const ObjectChange<Block>& change : entry.blocks) {
    // An added block does not count as changed writing, since a new task is one.
    if (!change.before) continue;
    // One flag serves the whole step: a block removed or reworded anywhere keeps all its edits.
    if (!change.after || changedBeyondTask(*change.before, *change.after)) {
      writingChanged_ = true;
      break;
    }
  }
}

// Adding a task to an existing thought changes the block list, giving an edit, and also gives a
// created event with the task. If no other writing changed, only the created event is kept.
bool TaskOnlyEditTest::drops(const ActivityEvent& candidate) const {
  return candidate.kind == ActivityKind::edited && !candidate.taskID && !writingChanged_ &&
         createdTaskTargets_.contains(candidate.target.id());
}

void recordActivityOfStep(ActivityLedger& ledger, const HistoryEntry& entry, const Collection& library,
                          const QString& operation, const QString& deviceID, const std::optional<QString>& workspaceID,
                          Timestamp at, const DayCalendar& calendar) {
  if (!ledger.policy.enabled) return;
  std::vector<ActivityEvent> pending =
      StepRecorder(ledger, entry, library, operation, deviceID, workspaceID, at, calendar).build();
  const TaskOnlyEditTest taskOnlyEdit(entry, pending);
  // Events are appended in the order they were built, so their sequence numbers follow it.
  for (ActivityEvent& event : pending)
    if (!taskOnlyEdit.drops(event)) appendActivity(ledger, std::move(event));
}

} // namespace velmora

/*
 * Applies task edits to the caller's library by copying a stored block or thought, changing the
 * copy and setting it back. The tests that refuse an edit come before the first write, so a
 * refused call leaves nothing half done. Planning moves the linked inline chips here and leaves
 * the task's own reminder to TaskPlanning::setPlan(). Completing several tasks runs completeTask()
 * on each and gathers the blocks from before and after for one history entry.
 */
#include "core/tasks/TaskEdits.h"

#include "core/dates/WallTime.h"
#include "core/foundation/Identifiers.h"
#include "core/foundation/TextTrim.h"
#include "core/history/EntryComputation.h"
#include "core/model/Availability.h"
#include "core/tasks/TaskCalendar.h"

#include <QSet>

namespace velmora {

namespace {

bool availableTodo(const Collection& library, const QString& id) {
  const Block* block = library.blocks.find(id);
  return block && block->kind == BlockKind::todo && isAvailable(library, ContentRef::block(id));
}

// The chip's hour and minute on the new day, in the chip's zone.
void moveChip(DateMention& chip, const TaskDay& day, const DateEnvironment& environment) {
  const DateCalendar calendar = chip.timeZone(environment);
  const WallFields time = WallTime::fields(chip.date, calendar);
  // onDay() takes a moment to name the day, and noon serves as that moment. A chip at 09:30 on the
  // 3rd, planned for the 5th, moves to 09:30 on the 5th. If the day forms no date the chip stays
  // as it is.
  const std::optional<Timestamp> midday = noon(day, calendar);
  if (!midday) return;
  if (const std::optional<Timestamp> moved = WallTime::onDay(*midday, time.hour, time.minute, calendar))
    chip.date = *moved;
}

} // namespace

std::optional<QString> addTask(Collection& library, const QString& text, std::optional<TaskDay> planned,
                               const std::optional<QString>& thoughtID, Timestamp now) {
  if (isBlank(text)) return std::nullopt;
  const Thought* thought = thoughtID ? library.thoughts.find(*thoughtID) : nullptr;
  if (thoughtID && (!thought || thought->trashed)) return std::nullopt;

  Block block = Block::make(newIdentifier(), BlockKind::todo, text);
  block.task = TaskPlanning::make(!thoughtID, now);
  block.task->planned = planned;
  // Kept apart because the block is moved into the map on the next line, while the id is still
  // needed for the thought, the index and the result.
  const QString id = block.id;
  library.blocks.set(id, std::move(block));
  if (thought) {
    Thought changed = *thought;
    changed.blocks.push_back(id);
    // The new block is last: a list of 3 grows to 4 and the index is 3.
    const auto index = static_cast<std::int64_t>(changed.blocks.size()) - 1;
    library.thoughts.set(changed.id, changed);
    if (!library.blockLocations) library.blockLocations = Collection::Locations();
    library.blockLocations->set(id, BlockLocation{changed.id, index});
  }
  return id;
}

void planTask(Collection& library, const QString& blockID, std::optional<TaskDay> day,
              const DateEnvironment& environment) {
  if (!availableTodo(library, blockID)) return;
  Block block = *library.blocks.find(blockID);
  // A to-do that never had task data gets it as not standalone and with no creation time, since
  // that time is not known here.
  if (!block.task) block.task = TaskPlanning::make(false, std::nullopt);
  TaskPlanning& task = *block.task;
  // Must run before setPlan(), which sets reminderFollowsPlan to false when the day is cleared;
  // the chips would then keep their reminder on.
  if (task.reminderFollowsPlan && task.followingInlineReminderID) {
    // The loop does not stop at the first match, so if several marks carry the chip's id they all
    // change together.
    for (TextMark& mark : block.marks) {
      if (!mark.dateMention || mark.dateMention->id != *task.followingInlineReminderID) continue;
      if (day)
        moveChip(*mark.dateMention, *day, environment);
      else
        mark.dateMention->reminder = false;
    }
  }
  task.setPlan(day);
  // setPlan() leaves this id alone, so the link is ended here.
  if (!day) task.followingInlineReminderID.reset();
  library.blocks.set(blockID, std::move(block));
}

void completeTask(Collection& library, const QString& blockID, bool checked, Timestamp now) {
  const Block* stored = library.blocks.find(blockID);
  // Availability is not tested here; setTaskCompletion() tests it before calling.
  if (!stored || stored->kind != BlockKind::todo || stored->checked == checked) return;
  Block block = *stored;
  block.checked = checked;
  if (!block.task) block.task = TaskPlanning::make(false, std::nullopt);
  block.task->completed = checked ? std::optional<Timestamp>(now) : std::nullopt;
  library.blocks.set(blockID, std::move(block));
}

HistoryEntry setTaskCompletion(Collection& library, const std::vector<QString>& blockIDs, bool checked, Timestamp now) {
  // These two hold only the blocks that change, so comparing them yields an entry about those
  // blocks and nothing else in the library.
  Collection before;
  Collection after;
  QSet<QString> seen;
  for (const QString& id : blockIDs) {
    if (seen.contains(id)) continue;
    seen.insert(id);
    const Block* stored = library.blocks.find(id);
    if (!stored || stored->kind != BlockKind::todo || stored->checked == checked) continue;
    if (!isAvailable(library, ContentRef::block(id))) continue;
    // Copied before completeTask() runs, because that call replaces the block `stored` points to.
    before.blocks.set(id, *stored);
    completeTask(library, id, checked, now);
    after.blocks.set(id, *library.blocks.find(id));
  }
  return historyEntryBetween(before, after, checked ? QStringLiteral("Complete task") : QStringLiteral("Reopen task"),
                             std::nullopt, now);
}

} // namespace velmora

/*
 * Restores stored task data onto rewritten blocks and stamps creation and completion times. The
 * single-block rule works in a fixed order: stored data first, then the reminder link within it,
 * then the block's kind, and last at most one of the two stamps. The list form looks up each
 * stored block by id and applies that rule.
 */
#include "core/model/TaskMetadata.h"

namespace velmora {

namespace {

const DateMention* firstDateChip(const std::vector<TextMark>& marks, const QString& id) {
  for (const TextMark& mark : marks)
    if (mark.dateMention && mark.dateMention->id == id) return &*mark.dateMention;
  return nullptr;
}

TaskPlanning& ensurePlanning(Block& block) {
  if (!block.task) block.task = TaskPlanning::make(false, std::nullopt);
  return *block.task;
}

} // namespace

Block preservingTaskMetadata(Block block, const Block* stored, Timestamp now, bool recordingCreation) {
  if (stored && stored->task) block.task = stored->task;

  if (block.task && block.task->followingInlineReminderID) {
    // A reference into the task, so it must not be used after the reset below.
    const QString& chipID = *block.task->followingInlineReminderID;
    const DateMention* current = firstDateChip(block.marks, chipID);
    const DateMention* previous = stored ? firstDateChip(stored->marks, chipID) : nullptr;
    // A chip the stored block lacks counts as unchanged, so a new chip keeps its link.
    const bool holds = current && current->reminder && (!previous || *previous == *current);
    if (!holds) {
      block.task->followingInlineReminderID.reset();
      block.task->reminderFollowsPlan = false;
    }
  }

  if (block.kind != BlockKind::todo) {
    block.task.reset();
    return block;
  }

  const bool becomesTodo = !stored || stored->kind != BlockKind::todo;
  if (recordingCreation && becomesTodo && !(block.task && block.task->created)) {
    ensurePlanning(block).created = now;
    return block;
  }

  if (stored && stored->checked != block.checked) {
    // Unchecking also creates task data where there was none, with no completion time.
    TaskPlanning& task = ensurePlanning(block);
    if (block.checked)
      task.completed = now;
    else
      task.completed.reset();
  }
  return block;
}

std::vector<Block> preservingTaskMetadata(const Collection& library, std::vector<Block> blocks, Timestamp now,
                                          bool recordingCreation) {
  for (Block& block : blocks) {
    // Looked up before the block is moved from.
    const Block* stored = library.blocks.find(block.id);
    block = preservingTaskMetadata(std::move(block), stored, now, recordingCreation);
  }
  return blocks;
}

} // namespace velmora

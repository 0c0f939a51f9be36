/*
 * Turns one changed block key into an updated library. The block's visible text is read and
 * checked, joined with its task value, and put into a copy of the settled library, whose
 * references are then reconciled. A step that cannot go on returns none, and projectBlockChange
 * answers that with the whole projection; otherwise it renews the replica's baseline from the
 * patched library.
 */
#include "core/sync/SyncBlockRebuild.h"

#include "core/model/ThoughtReferences.h"
#include "core/sync/SyncIncrementalProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueReading.h"

#include <vector>

namespace velmora::SyncProjection {

std::optional<QString> visibleValue(const SyncReplica& replica, const QString& key) {
  const SyncRegister* held = replica.records.find(key);
  if (!held) return std::nullopt;
  // A recorded preference counts only for keys that need review; for others null is passed, so a
  // leftover entry has no effect.
  const QString* chosen = needsReview(key) ? replica.preferredVersions.find(key) : nullptr;
  const SyncVersion* version = preferredVersion(*held, chosen);
  if (!version || !version->value) return std::nullopt;
  return *version->value;
}

std::optional<Collection> collectionAfterBlockChange(const Collection& settled, const SyncReplica& replica,
                                                     const QString& blockID) {
  if (!settled.blockLocations || !settled.blocks.contains(blockID)) return std::nullopt;
  const QString key = blockKey(blockID);
  const std::optional<QString> text = visibleValue(replica, key);
  if (!text) return std::nullopt;
  std::optional<SyncValueRecord> record = readCheckedValue(key, *text);
  Block* read = record ? std::get_if<Block>(&*record) : nullptr;
  if (!read) return std::nullopt;
  Block block = std::move(*read);

  if (block.kind == BlockKind::todo) {
    const QString taskKeyText = taskKey(blockID);
    // Without a visible task value the to-do keeps the check mark and task of its own record; a
    // task value that cannot be read gives up the patch.
    if (const std::optional<QString> taskText = visibleValue(replica, taskKeyText)) {
      std::optional<SyncValueRecord> taskRecord = readCheckedValue(taskKeyText, *taskText);
      SyncTask* task = taskRecord ? std::get_if<SyncTask>(&*taskRecord) : nullptr;
      if (!task) return std::nullopt;
      block.checked = task->checked;
      block.task = std::move(task->planning);
    }
  }
  // Every placed block has a location, and it names the thought of its
  // placement: when that thought exists, the block is placed in it.
  const BlockLocation* location = settled.blockLocations->find(blockID);
  const bool placedInThought = location && settled.thoughts.contains(location->thoughtID);
  // A location naming a missing thought leaves the flag as it was read.
  if (block.task && placedInThought) block.task->standalone = false;

  // A copy, because projectBlockChange still needs settled unchanged to find the differences.
  Collection library = settled;
  // A rebuilt library starts with nothing verified by the typing quick path.
  library.listedBlocksCheck = {};
  library.blocks.set(blockID, std::move(block));
  std::vector<QString> touched;
  if (placedInThought) touched.push_back(location->thoughtID);
  reconcileTouchedReferences(library, std::move(touched));
  return library;
}

std::expected<Collection, SyncError> projectBlockChange(SyncReplica& replica, const Collection& settled,
                                                        const QString& blockID, const PartRunner& runner) {
  std::optional<Collection> patched = collectionAfterBlockChange(settled, replica, blockID);
  if (!patched) return replica.project(settled, runner);
  // The baseline stands for settled, so passing settled limits encoding to what the patch changed.
  // An error returns before the baseline is assigned.
  auto projected = entities(*patched, replica.baseline, &settled);
  if (!projected) return std::unexpected(projected.error());
  replica.baseline = std::move(*projected);
  return std::move(*patched);
}

} // namespace velmora::SyncProjection

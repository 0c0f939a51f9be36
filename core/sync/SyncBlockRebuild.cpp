#include "core/sync/SyncBlockRebuild.h"

#include "core/model/ThoughtReferences.h"
#include "core/sync/SyncIncrementalProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueReading.h"

#include <algorithm>
#include <vector>

namespace velmora::SyncProjection {

std::optional<QString> visibleValue(const SyncReplica& replica, const QString& key);

namespace {

// The library without a block it held: its record and location go, and the
// thought it was placed in lists and locates its other placed blocks again
// in position order (ties by id), the way the rebuild places them. None when
// a placement value of that thought cannot be read.
std::optional<Collection> withoutBlock(const Collection& settled, const SyncReplica& replica, const QString& blockID) {
  Collection library = settled;
  library.listedBlocksCheck = {};
  library.blocks.remove(blockID);
  const BlockLocation* location = settled.blockLocations->find(blockID);
  if (!location) return library;
  const QString thoughtID = location->thoughtID;
  library.blockLocations->remove(blockID);
  const Thought* thought = settled.thoughts.find(thoughtID);
  if (!thought) return library;

  struct Placed {
    QString id;
    SyncPosition position;
    bool trashed;
  };
  std::vector<Placed> placed;
  const auto place = [&](const QString& id, bool trashed) {
    const QString key = placementKey(id);
    const std::optional<QString> text = visibleValue(replica, key);
    if (!text) return false;
    std::optional<SyncValueRecord> record = readCheckedValue(key, *text);
    SyncPlacement* placement = record ? std::get_if<SyncPlacement>(&*record) : nullptr;
    if (!placement || placement->thoughtID != thoughtID) return false;
    placed.push_back({id, std::move(placement->position), trashed});
    return true;
  };
  for (const QString& id : thought->blocks)
    if (id != blockID && !place(id, false)) return std::nullopt;
  // Trashed blocks placed in the thought are located among its blocks but
  // not listed.
  bool readable = true;
  settled.trashBlocks.forEach([&](const QString& id, const Timestamp&) {
    if (!readable || id == blockID || !settled.blocks.contains(id)) return;
    const BlockLocation* at = settled.blockLocations->find(id);
    if (at && at->thoughtID == thoughtID) readable = place(id, true);
  });
  if (!readable) return std::nullopt;
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    const auto order = a.position <=> b.position;
    return order != 0 ? order < 0 : idLess(a.id, b.id);
  });
  Thought relisted = *thought;
  relisted.blocks.clear();
  for (const Placed& block : placed) {
    library.blockLocations->set(block.id, BlockLocation{thoughtID, static_cast<std::int64_t>(relisted.blocks.size())});
    if (!block.trashed) relisted.blocks.push_back(block.id);
  }
  library.thoughts.set(thoughtID, std::move(relisted));
  reconcileTouchedReferences(library, {thoughtID});
  return library;
}

} // namespace

std::optional<QString> visibleValue(const SyncReplica& replica, const QString& key) {
  const SyncRegister* held = replica.records.find(key);
  if (!held) return std::nullopt;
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
  if (!text) return withoutBlock(settled, replica, blockID);
  std::optional<SyncValueRecord> record = readCheckedValue(key, *text);
  Block* read = record ? std::get_if<Block>(&*record) : nullptr;
  if (!read) return std::nullopt;
  Block block = std::move(*read);

  if (block.kind == BlockKind::todo) {
    const QString taskKeyText = taskKey(blockID);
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
  if (block.task && placedInThought) block.task->standalone = false;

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
  auto projected = entities(*patched, replica.baseline, &settled);
  if (!projected) return std::unexpected(projected.error());
  replica.baseline = std::move(*projected);
  return std::move(*patched);
}

} // namespace velmora::SyncProjection

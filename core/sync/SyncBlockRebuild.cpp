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

// Lists and locates again every block placed in the thought, in position
// order (ties by id), the way the rebuild places them: its listed and its
// trashed blocks as `settled` holds them, with `changedID` left out, or put
// in when `library` holds that block now. False when a placement value
// cannot be read.
bool placeAgain(Collection& library, const Collection& settled, const SyncReplica& replica, const QString& thoughtID,
                const QString& changedID) {
  const Thought* thought = settled.thoughts.find(thoughtID);
  if (!thought) return true;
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
    if (id != changedID && !place(id, false)) return false;
  // Trashed blocks placed in the thought are located among its blocks but
  // not listed.
  bool readable = true;
  settled.trashBlocks.forEach([&](const QString& id, const Timestamp&) {
    if (!readable || id == changedID || !settled.blocks.contains(id)) return;
    const BlockLocation* at = settled.blockLocations->find(id);
    if (at && at->thoughtID == thoughtID) readable = place(id, true);
  });
  if (!readable) return false;
  if (library.blocks.contains(changedID) && !place(changedID, settled.trashBlocks.contains(changedID))) return false;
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
  return true;
}

// The library without a block it held: its record and location go, and the
// thought it was placed in places its other blocks again.
std::optional<Collection> withoutBlock(const Collection& settled, const SyncReplica& replica, const QString& blockID) {
  Collection library = settled;
  library.listedBlocksCheck = {};
  library.blocks.remove(blockID);
  const BlockLocation* location = settled.blockLocations->find(blockID);
  if (!location) return library;
  library.blockLocations->remove(blockID);
  if (!placeAgain(library, settled, replica, location->thoughtID, blockID)) return std::nullopt;
  return library;
}

// The library with a block it did not hold: its record, and where its
// placement names a thought, its place among that thought's blocks (a
// thought that is missing gives a location only).
std::optional<Collection> withBlock(const Collection& settled, const SyncReplica& replica, Block block) {
  const QString blockID = block.id;
  std::optional<SyncPlacement> placement;
  if (const std::optional<QString> text = visibleValue(replica, placementKey(blockID))) {
    std::optional<SyncValueRecord> record = readCheckedValue(placementKey(blockID), *text);
    SyncPlacement* read = record ? std::get_if<SyncPlacement>(&*record) : nullptr;
    if (!read) return std::nullopt;
    placement = std::move(*read);
  }
  const bool inThought = placement && settled.thoughts.contains(placement->thoughtID);
  if (block.task && inThought) block.task->standalone = false;
  Collection library = settled;
  library.listedBlocksCheck = {};
  library.blocks.set(blockID, std::move(block));
  if (!placement) return library;
  if (!inThought) {
    library.blockLocations->set(blockID, BlockLocation{placement->thoughtID, 0});
    return library;
  }
  if (!placeAgain(library, settled, replica, placement->thoughtID, blockID)) return std::nullopt;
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
  if (!settled.blockLocations) return std::nullopt;
  const bool held = settled.blocks.contains(blockID);
  const QString key = blockKey(blockID);
  const std::optional<QString> text = visibleValue(replica, key);
  if (!text) return held ? withoutBlock(settled, replica, blockID) : std::nullopt;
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
  if (!held) return withBlock(settled, replica, std::move(block));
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
  // A block that comes back keeps the position its placement value holds,
  // as the whole rebuild's projection over the visible values keeps it.
  SyncTexts previous = replica.baseline;
  if (!settled.blocks.contains(blockID))
    if (const std::optional<QString> placement = visibleValue(replica, placementKey(blockID)))
      previous.set(placementKey(blockID), *placement);
  auto projected = entities(*patched, previous, &settled);
  if (!projected) return std::unexpected(projected.error());
  replica.baseline = std::move(*projected);
  return std::move(*patched);
}

} // namespace velmora::SyncProjection

/*
 * Builds the whole map of sync values in one pass over the library, collecting them in a builder
 * that finish() turns into the result or an error. Thoughts go first, because placing their blocks
 * also records which blocks are listed; the block pass then needs that set to find the unlisted
 * ones.
 */
#include "core/sync/SyncFullProjection.h"

#include "core/sync/SyncKeys.h"
#include "core/sync/SyncPlacements.h"
#include "core/sync/SyncProjectionBuilder.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora::SyncProjection {

std::expected<SyncTexts, JsonError> entities(const Collection& collection, const SyncTexts& previous) {
  SyncProjectionBuilder result;

  // Pointers into the collection's own map, so sorting moves no thoughts; they hold because the
  // collection is not changed here.
  std::vector<std::pair<const QString*, const Thought*>> thoughts;
  thoughts.reserve(static_cast<std::size_t>(collection.thoughts.size()));
  collection.thoughts.forEach([&](const QString& id, const Thought& thought) { thoughts.emplace_back(&id, &thought); });
  // In id order, so that of two thoughts listing one block the same one
  // places it every time.
  std::sort(thoughts.begin(), thoughts.end(), [](const auto& a, const auto& b) { return idLess(*a.first, *b.first); });
  QSet<QString> listed;
  listed.reserve(collection.blocks.size());
  for (const auto& [id, thought] : thoughts) {
    result.putThought(*id, *thought);
    result.placeBlocks(*id, *thought, earlierPlacements(thought->blocks, previous));
    for (const QString& blockID : thought->blocks) listed.insert(blockID);
  }

  collection.blocks.forEach([&](const QString& id, const Block& block) {
    result.putBlock(id, block);
    // The set is complete by now. Without this test a listed block could have the placement its
    // thought gave it replaced by a remembered one.
    if (!listed.contains(id)) result.putUnlistedPlacement(id, collection, previous);
  });
  collection.trashBlocks.forEach([&](const QString& id, Timestamp trashed) { result.putTrash(id, trashed); });
  collection.connections.forEach([&](const QString& id, const Connection& connection) {
    if (SyncRecordValues::projects(id, connection)) result.putConnection(id, connection);
  });
  // Null for the earlier workspace means there is nothing to compare with or remove.
  collection.workspaces.forEach(
      [&](const QString& id, const Workspace& workspace) { result.replaceWorkspace(id, nullptr, &workspace); });
  return std::move(result).finish();
}

} // namespace velmora::SyncProjection

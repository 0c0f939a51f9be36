#include "core/sync/SyncIncrementalProjection.h"

#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncPlacements.h"
#include "core/sync/SyncProjectionBuilder.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace velmora::SyncProjection {

namespace {

bool sameLibrary(const Collection& a, const Collection& b) {
  return a.version == b.version && a.thoughts == b.thoughts && a.blocks == b.blocks && a.connections == b.connections &&
         a.workspaces == b.workspaces && a.trashBlocks == b.trashBlocks && a.blockLocations == b.blockLocations;
}

// The patch being worked out; every member refers to the call's arguments.
class Patch {
public:
  Patch(const Collection& collection, const SyncTexts& previous, const Collection& since)
      : collection_(collection), previous_(previous), since_(since), result_(previous) {}

  // False when a block turned out to be listed twice: the full projection
  // settles which thought places it.
  bool apply() {
    diffThoughts();
    diffBlocks();
    diffLocations();
    if (!placeReordered() || !placeUnlisted()) return false;
    diffTrash();
    diffConnections();
    diffWorkspaces();
    return true;
  }

  std::expected<SyncTexts, JsonError> finish() && { return std::move(result_).finish(); }

private:
  void replace(const std::vector<QString>& blocks) { replace_.insert(replace_.end(), blocks.begin(), blocks.end()); }

  void diffThoughts() {
    Collection::Thoughts::diff(
        since_.thoughts, collection_.thoughts,
        [&](const QString& id, const Thought& thought) {
          result_.putThought(id, thought);
          reordered_.push_back(id);
        },
        [&](const QString& id, const Thought& thought) {
          result_.remove(thoughtKey(id));
          replace(thought.blocks);
        },
        [&](const QString& id, const Thought& before, const Thought& after) {
          result_.putThought(id, after);
          if (before.blocks == after.blocks) return;
          // The blocks of the new list are placed with it; those of the old
          // one may be listed nowhere now.
          reordered_.push_back(id);
          replace(before.blocks);
        });
  }

  void diffBlocks() {
    Collection::Blocks::diff(
        since_.blocks, collection_.blocks,
        [&](const QString& id, const Block& block) {
          result_.putBlock(id, block);
          replace_.push_back(id);
        },
        [&](const QString& id, const Block&) {
          result_.removeBlock(id);
          replace_.push_back(id);
        },
        [&](const QString& id, const Block&, const Block& after) { result_.putBlock(id, after); });
  }

  // Only a block whose remembered location changed can get another
  // placement from it; the rest keep what `previous` holds.
  void diffLocations() {
    const auto& before = since_.blockLocations;
    const auto& after = collection_.blockLocations;
    auto mark = [&](const QString& id, const auto&...) { replace_.push_back(id); };
    if (before && after)
      Collection::Locations::diff(*before, *after, mark, mark, mark);
    else if (before || after)
      (before ? *before : *after).forEach(mark);
  }

  // A thought, other than those re-placed here, that lists the block: the
  // one its earlier placement names or the one its location names. Null
  // when neither does.
  const QString* unchangedLister(const QString& blockID, const std::optional<EarlierPlacement>& earlier,
                                 const QString* placing = nullptr) const {
    auto lists = [&](const QString& thoughtID) {
      if ((placing && thoughtID == *placing) || reorderedSet_.contains(thoughtID)) return false;
      const Thought* thought = collection_.thoughts.find(thoughtID);
      return thought && std::find(thought->blocks.begin(), thought->blocks.end(), blockID) != thought->blocks.end();
    };
    const QString* named = earlier ? &earlier->placement.thoughtID : nullptr;
    if (named && lists(*named)) return named;
    const BlockLocation* location = collection_.blockLocations ? collection_.blockLocations->find(blockID) : nullptr;
    if (location && (!named || location->thoughtID != *named) && lists(location->thoughtID))
      return &location->thoughtID;
    return nullptr;
  }

  bool placeReordered() {
    std::sort(reordered_.begin(), reordered_.end(), [](const QString& a, const QString& b) { return idLess(a, b); });
    for (const QString& id : reordered_) reorderedSet_.insert(id);
    std::vector<std::vector<std::optional<EarlierPlacement>>> earlier;
    earlier.reserve(reordered_.size());
    std::size_t listed = 0;
    for (const QString& id : reordered_) listed += collection_.thoughts.find(id)->blocks.size();
    listedByReordered_.reserve(static_cast<qsizetype>(listed));
    for (const QString& id : reordered_) {
      const Thought& thought = *collection_.thoughts.find(id);
      for (const QString& blockID : thought.blocks) {
        if (listedByReordered_.contains(blockID)) return false;
        listedByReordered_.insert(blockID);
      }
      earlier.push_back(earlierPlacements(thought.blocks, previous_));
    }
    for (std::size_t t = 0; t < reordered_.size(); ++t) {
      const Thought& thought = *collection_.thoughts.find(reordered_[t]);
      // A block placed here before was listed by no later thought in id
      // order: that thought would have placed it.
      for (std::size_t i = 0; i < thought.blocks.size(); ++i) {
        const auto& before = earlier[t][i];
        const bool placedHere = before && before->placement.thoughtID == reordered_[t];
        if (!placedHere && unchangedLister(thought.blocks[i], before, &reordered_[t])) return false;
      }
      result_.placeBlocks(reordered_[t], thought, earlier[t]);
    }
    return true;
  }

  // False when a thought that is not re-placed lists a block whose earlier
  // placement names another thought: then that thought's placements change
  // too, which only the full projection works out.
  bool placeUnlisted() {
    for (const QString& id : replace_) {
      if (listedByReordered_.contains(id)) continue;
      const auto earlier = earlierPlacement(previous_, id);
      if (const QString* lister = unchangedLister(id, earlier)) {
        if (!earlier || earlier->placement.thoughtID != *lister) return false;
        continue;
      }
      result_.putUnlistedPlacement(id, collection_, previous_);
    }
    return true;
  }

  void diffTrash() {
    Collection::TrashDates::diff(
        since_.trashBlocks, collection_.trashBlocks, [&](const QString& id, Timestamp t) { result_.putTrash(id, t); },
        [&](const QString& id, Timestamp) { result_.remove(trashKey(id)); },
        [&](const QString& id, Timestamp, Timestamp t) { result_.putTrash(id, t); });
  }

  void diffConnections() {
    Collection::Connections::diff(
        since_.connections, collection_.connections,
        [&](const QString& id, const Connection& connection) { result_.putConnection(id, connection); },
        [&](const QString& id, const Connection&) { result_.remove(connectionKey(id)); },
        [&](const QString& id, const Connection&, const Connection& after) { result_.putConnection(id, after); });
  }

  void diffWorkspaces() {
    Collection::Workspaces::diff(
        since_.workspaces, collection_.workspaces,
        [&](const QString& id, const Workspace& workspace) { result_.replaceWorkspace(id, nullptr, &workspace); },
        [&](const QString& id, const Workspace& workspace) { result_.replaceWorkspace(id, &workspace, nullptr); },
        [&](const QString& id, const Workspace& before, const Workspace& after) {
          result_.replaceWorkspace(id, &before, &after);
        });
  }

  const Collection& collection_;
  const SyncTexts& previous_;
  const Collection& since_;
  SyncProjectionBuilder result_;
  std::vector<QString> replace_;   // blocks whose placement may have changed (repeats allowed)
  std::vector<QString> reordered_; // thoughts whose block list changed, or new ones
  QSet<QString> reorderedSet_;
  QSet<QString> listedByReordered_; // blocks the reordered thoughts list
};

} // namespace

std::expected<SyncTexts, JsonError> entities(const Collection& collection, const SyncTexts& previous,
                                             const Collection* since) {
  if (!since) return entities(collection, previous);
  if (sameLibrary(*since, collection)) return previous;
  Patch patch(collection, previous, *since);
  if (!patch.apply()) return entities(collection, previous);
  return std::move(patch).finish();
}

} // namespace velmora::SyncProjection

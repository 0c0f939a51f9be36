/*
 * Rebuilds a library from the key to text map, taking opening times, cameras and unsaved
 * workspaces from the local one. The values are read and checked in parts, each into its own
 * PartRecords, and a refused value ends the rebuild with an error. Assembly then files thoughts
 * and blocks by id so that tasks, trash marks and placements can find them. These joins work
 * through pointers into the parts, so the blocks are moved into the library only after the joins
 * are done.
 */
#include "core/sync/SyncRebuild.h"

#include "core/model/ThoughtReferences.h"
#include "core/sync/SyncIdIndex.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueReading.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora::SyncProjection {

namespace {

// The counterpart of kindOf(): everything after the first colon, so an id may hold colons itself,
// as in trash:a:b, which gives a:b.
QString idOfKey(const QString& key) {
  const qsizetype colon = key.indexOf(u':');
  return colon < 0 ? key : key.mid(colon + 1);
}

using Hash = std::uint64_t;

// Ids travel with their hashes, worked out by the reading threads.
struct PlacedBlock {
  QString blockID;
  Hash blockHash;
  Hash thoughtHash;
  SyncPlacement placement;
};

struct HashedBlock {
  Block block;
  Hash hash;
};

struct HashedTask {
  SyncTask task;
  Hash hash;
};

struct TrashEntry {
  QString blockID;
  Hash hash;
  Timestamp trashed;
};

struct CanvasValue {
  // Points at the key inside the values map, which has to outlive the parts. The key gives the
  // sort order and tells exclusions from refusals.
  const QString* key;
  SyncValueRecord record;
};

// The records one part of the values holds, read and checked.
struct PartRecords {
  std::vector<Thought> thoughts;
  std::vector<HashedBlock> blocks;
  std::vector<HashedTask> tasks;
  std::vector<PlacedBlock> placements;
  std::vector<TrashEntry> trash;
  std::vector<Connection> connections;
  std::vector<Workspace> workspaces;
  std::vector<CanvasValue> canvas;
  // The first key this part refused.
  const QString* refused = nullptr;

  void take(const QString& key, SyncValueRecord&& record) {
    std::visit(
        [&](auto&& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, Thought>) {
            thoughts.push_back(std::move(value));
          } else if constexpr (std::is_same_v<T, Block>) {
            // Hashed before the move below empties value.id.
            const Hash hash = SyncIdIndex<int>::hashOf(value.id);
            blocks.push_back({std::move(value), hash});
          } else if constexpr (std::is_same_v<T, SyncTask>) {
            const Hash hash = SyncIdIndex<int>::hashOf(value.id);
            tasks.push_back({std::move(value), hash});
          } else if constexpr (std::is_same_v<T, SyncPlacement>) {
            // A placement's value names the thought only; its block is known from the key. Both
            // hashes are taken before the ids are moved away.
            QString blockID = idOfKey(key);
            const Hash blockHash = SyncIdIndex<int>::hashOf(blockID);
            const Hash thoughtHash = SyncIdIndex<int>::hashOf(value.thoughtID);
            placements.push_back({std::move(blockID), blockHash, thoughtHash, std::move(value)});
          } else if constexpr (std::is_same_v<T, Timestamp>) {
            // A bare timestamp is a trash record, and here too the key alone names the block.
            QString blockID = idOfKey(key);
            const Hash hash = SyncIdIndex<int>::hashOf(blockID);
            trash.push_back({std::move(blockID), hash, value});
          } else if constexpr (std::is_same_v<T, Connection>) {
            connections.push_back(std::move(value));
          } else if constexpr (std::is_same_v<T, Workspace>) {
            workspaces.push_back(std::move(value));
          } else {
            // Cards and memberships wait in one list, since the workspace they belong to may be in
            // another part.
            canvas.push_back({&key, SyncValueRecord(std::move(value))});
          }
        },
        std::move(record));
  }
};

std::vector<PartRecords> readParts(const SyncTexts& values, const PartRunner& runner) {
  const ReadingParts parts(runner, values.size());
  // Given its full size before the parts run, so each part writes to its own element and needs no
  // lock.
  std::vector<PartRecords> read(parts.count());
  parts.run([&](std::size_t part) {
    PartRecords& records = read[part];
    values.forEachHashedInPart(part, parts.count(), [&](std::uint64_t, const QString& key, const QString& value) {
      // After a refusal the rest of this part is passed over, while the other parts read on.
      if (records.refused) return;
      std::optional<SyncValueRecord> record = readCheckedValue(key, value);
      if (!record)
        records.refused = &key;
      else
        records.take(key, std::move(*record));
    });
  });
  return read;
}

// A block as the joining steps find it: its record and whether the trash
// holds it.
struct BlockEntry {
  // Points into a part's blocks, so those vectors must neither grow nor be moved from while
  // entries are in use.
  Block* block = nullptr;
  bool trashed = false;
};

// A thought with the blocks placed in it.
struct ThoughtEntry {
  Thought thought;
  // Pointers to the part's placement and to the entry in Assembly::blocks, which gets no more
  // additions once the constructor is done.
  std::vector<std::pair<const PlacedBlock*, BlockEntry*>> placed;
};

// Every part's records filed by id, for the steps that join them.
class Assembly {
public:
  Assembly(std::vector<PartRecords>& parts, std::size_t thoughtCount, std::size_t blockCount, const Collection& local)
      : blocks(blockCount), thoughtIndex(thoughtCount) {
    thoughts.reserve(thoughtCount);
    for (PartRecords& part : parts)
      for (Thought& thought : part.thoughts) {
        const Thought* twin = local.thoughts.find(thought.id);
        // A thought the local library knows keeps its opening time there; one that is new here
        // starts with its creation time.
        thought.opened = twin ? twin->opened : thought.created;
        thoughts.push_back({std::move(thought), {}});
      }
    // A second pass, because the index stores addresses of entries and the vector must have its
    // final content first.
    for (ThoughtEntry& entry : thoughts)
      thoughtIndex.add(entry.thought.id, SyncIdIndex<int>::hashOf(entry.thought.id), &entry);
    for (PartRecords& part : parts)
      for (HashedBlock& block : part.blocks) blocks.add(block.block.id, block.hash, BlockEntry{&block.block});
    // Runs after the blocks are filed, since it looks them up. A trash record without its block
    // marks nothing here, yet its date still reaches the library's trash dates.
    for (PartRecords& part : parts)
      for (const TrashEntry& trash : part.trash)
        if (BlockEntry* entry = blocks.find(trash.blockID, trash.hash)) entry->trashed = true;
  }

  std::vector<ThoughtEntry> thoughts;
  SyncIdIndex<BlockEntry> blocks;
  SyncIdIndex<ThoughtEntry*> thoughtIndex;
};

// Has to run before placeBlocks(), which clears the standalone flag on the planning stored here.
void applyTasks(std::vector<PartRecords>& parts, Assembly& assembly) {
  for (PartRecords& part : parts)
    for (HashedTask& hashed : part.tasks) {
      BlockEntry* entry = assembly.blocks.find(hashed.task.id, hashed.hash);
      // A task is ignored when its block is absent or is no longer a to-do.
      if (!entry || entry->block->kind != BlockKind::todo) continue;
      entry->block->checked = hashed.task.checked;
      entry->block->task = std::move(hashed.task.planning);
    }
}

// Each thought's placed blocks in position order (ties by block id); only
// the blocks of one thought are ever compared, which orders them exactly as
// one sort of every placement would.
Collection::Locations placeBlocks(std::vector<PartRecords>& parts, Assembly& assembly) {
  Collection::Locations::Loader locations;
  for (PartRecords& part : parts)
    for (PlacedBlock& placed : part.placements) {
      BlockEntry* block = assembly.blocks.find(placed.blockID, placed.blockHash);
      // A placement without its block leaves no trace, not even a location.
      if (!block) continue;
      if (ThoughtEntry** thought = assembly.thoughtIndex.find(placed.placement.thoughtID, placed.thoughtHash)) {
        (*thought)->placed.emplace_back(&placed, block);
      } else {
        // The thought is absent, so the block is listed nowhere, but its location still remembers
        // the thought id, with index 0.
        QString blockID = placed.blockID;
        locations.add(std::move(blockID), BlockLocation{placed.placement.thoughtID, 0});
      }
    }
  for (ThoughtEntry& entry : assembly.thoughts) {
    auto& placed = entry.placed;
    // The tie-break by block id makes the order independent of how the values were divided into
    // parts.
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
      const auto order = a.first->placement.position <=> b.first->placement.position;
      return order != 0 ? order < 0 : idLess(a.first->blockID, b.first->blockID);
    });
    Thought& thought = entry.thought;
    for (const auto& [placement, block] : placed) {
      // Counts only the blocks listed so far, so a trashed block gets the index of the next listed
      // one. With A, trashed B and C, the indexes are 0, 1 and 1, and the thought lists A and C.
      const auto index = static_cast<std::int64_t>(thought.blocks.size());
      if (!block->trashed) thought.blocks.push_back(placement->blockID);
      // Applies to trashed blocks as well, since they are still placed in a thought.
      if (block->block->task) block->block->task->standalone = false;
      QString blockID = placement->blockID;
      locations.add(std::move(blockID), BlockLocation{thought.id, index});
    }
  }
  return std::move(locations).build();
}

Collection::Workspaces placeCanvasRecords(std::vector<PartRecords>& parts, const Collection& local) {
  QHash<QString, Workspace> workspaces;
  for (PartRecords& part : parts)
    for (Workspace& workspace : part.workspaces) {
      // The camera and the last opening are this device's own.
      if (const Workspace* twin = local.workspaces.find(workspace.id)) {
        workspace.zoom = twin->zoom;
        workspace.panX = twin->panX;
        workspace.panY = twin->panY;
        workspace.opened = twin->opened;
      }
      QString id = workspace.id;
      workspaces.insert(id, std::move(workspace));
    }

  std::vector<CanvasValue*> canvas;
  for (PartRecords& part : parts)
    for (CanvasValue& value : part.canvas) canvas.push_back(&value);
  // Fixes the order in which cards are appended, whatever order the parts delivered them in.
  // Pointers are sorted, so no record is moved.
  std::sort(canvas.begin(), canvas.end(),
            [](const CanvasValue* a, const CanvasValue* b) { return idLess(*a->key, *b->key); });
  for (CanvasValue* value : canvas) {
    if (auto* card = std::get_if<SyncCard>(&value->record)) {
      // A card whose workspace is not among the values is dropped, as is a membership below.
      if (const auto workspace = workspaces.find(card->workspaceID); workspace != workspaces.end())
        workspace->cards.push_back(std::move(card->card));
    } else if (auto* membership = std::get_if<SyncMembership>(&value->record)) {
      const auto workspace = workspaces.find(membership->workspaceID);
      if (workspace == workspaces.end()) continue;
      // Exclusions and refusals decode to the same type, so only the kind in the key separates
      // them.
      const bool excluded = kindOf(*value->key) == QLatin1StringView("excluded");
      (excluded ? workspace->excluded : workspace->declined).insert(std::move(membership->ref));
    }
  }

  // Workspaces kept on this device only, with their own cards.
  local.workspaces.forEach([&](const QString& id, const Workspace& workspace) {
    // insert() replaces an existing entry, so an unsaved local workspace wins over a synced one
    // with the same id.
    if (!workspace.saved) workspaces.insert(id, workspace);
  });
  Collection::Workspaces::Loader loader;
  for (auto it = workspaces.begin(); it != workspaces.end(); ++it) {
    QString id = it.key();
    loader.add(std::move(id), std::move(it.value()));
  }
  return std::move(loader).build();
}

} // namespace

std::expected<Collection, SyncDataError> collection(const SyncTexts& values, const Collection& local,
                                                    const PartRunner& runner) {
  std::vector<PartRecords> parts = readParts(values, runner);
  // Checked before anything is built: one refused value fails the whole rebuild. With several, the
  // key reported is that of the part with the lowest index.
  for (const PartRecords& part : parts)
    if (part.refused) return std::unexpected(SyncDataError::invalidRecord(*part.refused));

  std::size_t thoughtCount = 0;
  std::size_t blockCount = 0;
  for (const PartRecords& part : parts) {
    thoughtCount += part.thoughts.size();
    blockCount += part.blocks.size();
  }
  Collection library;
  library.version = local.version;
  {
    // The scope ends the assembly, and its pointers into the parts, before the loops below move
    // the blocks out.
    Assembly assembly(parts, thoughtCount, blockCount, local);
    applyTasks(parts, assembly);
    // Fills the block lists of the thoughts still held by the assembly, so it must come before
    // they are moved into the loader.
    library.blockLocations = placeBlocks(parts, assembly);
    Collection::Thoughts::Loader thoughts;
    thoughts.reserve(thoughtCount);
    for (ThoughtEntry& entry : assembly.thoughts) {
      // Copied out first, because the same call that takes the id also moves the thought it
      // belongs to.
      QString id = entry.thought.id;
      thoughts.add(std::move(id), std::move(entry.thought));
    }
    library.thoughts = std::move(thoughts).build();
  }
  library.workspaces = placeCanvasRecords(parts, local);

  Collection::Blocks::Loader blocks;
  blocks.reserve(blockCount);
  Collection::TrashDates::Loader trash;
  Collection::Connections::Loader connections;
  for (PartRecords& part : parts) {
    // These blocks carry the checked state, planning and standalone flag that the joins wrote
    // through pointers. Moving them out any earlier would lose those changes.
    for (HashedBlock& hashed : part.blocks) {
      QString id = hashed.block.id;
      blocks.add(std::move(id), std::move(hashed.block));
    }
    for (TrashEntry& entry : part.trash) trash.add(std::move(entry.blockID), std::move(entry.trashed));
    for (Connection& connection : part.connections) connections.add(connection.id(), std::move(connection));
  }
  library.blocks = std::move(blocks).build();
  library.trashBlocks = std::move(trash).build();
  library.connections = std::move(connections).build();
  // Comes last, so that it is given a library whose thoughts, blocks, workspaces and connections
  // are all in place.
  rebuildNativeReferences(library, runner);
  return library;
}

} // namespace velmora::SyncProjection

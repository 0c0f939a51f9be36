#include "core/sync/SyncRebuild.h"

#include "core/model/ThoughtReferences.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueReading.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora::SyncProjection {

namespace {

QString idOfKey(const QString& key) {
  const qsizetype colon = key.indexOf(u':');
  return colon < 0 ? key : key.mid(colon + 1);
}

struct PlacedBlock {
  QString blockID;
  SyncPlacement placement;
};

struct CanvasValue {
  const QString* key;
  SyncValueRecord record;
};

// What the first pass gathers, before the records are put together.
struct Gathered {
  QHash<QString, Thought> thoughts;
  QHash<QString, Block> blocks;
  QHash<QString, Timestamp> trash;
  Collection::Connections::Loader connections;
  QHash<QString, Workspace> workspaces;
  std::vector<SyncTask> tasks;
  std::vector<PlacedBlock> placements;
  std::vector<CanvasValue> canvas;
};

void take(Gathered& into, const QString& key, SyncValueRecord&& record, const Collection& local) {
  if (auto* thought = std::get_if<Thought>(&record)) {
    const Thought* twin = local.thoughts.find(thought->id);
    thought->opened = twin ? twin->opened : thought->created;
    into.thoughts.insert(thought->id, std::move(*thought));
  } else if (auto* block = std::get_if<Block>(&record)) {
    into.blocks.insert(block->id, std::move(*block));
  } else if (auto* task = std::get_if<SyncTask>(&record)) {
    into.tasks.push_back(std::move(*task));
  } else if (auto* placement = std::get_if<SyncPlacement>(&record)) {
    into.placements.push_back({idOfKey(key), std::move(*placement)});
  } else if (const auto* trashed = std::get_if<Timestamp>(&record)) {
    into.trash.insert(idOfKey(key), *trashed);
  } else if (auto* connection = std::get_if<Connection>(&record)) {
    QString id = connection->id();
    into.connections.add(std::move(id), std::move(*connection));
  } else if (auto* workspace = std::get_if<Workspace>(&record)) {
    // The camera and the last opening are this device's own.
    if (const Workspace* twin = local.workspaces.find(workspace->id)) {
      workspace->zoom = twin->zoom;
      workspace->panX = twin->panX;
      workspace->panY = twin->panY;
      workspace->opened = twin->opened;
    }
    into.workspaces.insert(workspace->id, std::move(*workspace));
  } else {
    into.canvas.push_back({&key, std::move(record)});
  }
}

void applyTasks(Gathered& gathered) {
  for (SyncTask& task : gathered.tasks) {
    const auto block = gathered.blocks.find(task.id);
    if (block == gathered.blocks.end() || block->kind != BlockKind::todo) continue;
    block->checked = task.checked;
    block->task = std::move(task.planning);
  }
}

Collection::Locations placeBlocks(Gathered& gathered) {
  auto& placements = gathered.placements;
  std::sort(placements.begin(), placements.end(), [](const PlacedBlock& a, const PlacedBlock& b) {
    if (a.placement.position != b.placement.position) return a.placement.position < b.placement.position;
    return idLess(a.blockID, b.blockID);
  });
  Collection::Locations::Loader locations;
  locations.reserve(placements.size());
  for (PlacedBlock& placed : placements) {
    const auto block = gathered.blocks.find(placed.blockID);
    if (block == gathered.blocks.end()) continue;
    const auto thought = gathered.thoughts.find(placed.placement.thoughtID);
    const bool thoughtExists = thought != gathered.thoughts.end();
    const auto index = thoughtExists ? static_cast<std::int64_t>(thought->blocks.size()) : 0;
    if (thoughtExists && !gathered.trash.contains(placed.blockID)) thought->blocks.push_back(placed.blockID);
    if (thoughtExists && block->task) block->task->standalone = false;
    QString blockID = placed.blockID;
    locations.add(std::move(blockID), BlockLocation{std::move(placed.placement.thoughtID), index});
  }
  return std::move(locations).build();
}

void placeCanvasRecords(Gathered& gathered) {
  auto& canvas = gathered.canvas;
  std::sort(canvas.begin(), canvas.end(), [](const CanvasValue& a, const CanvasValue& b) { return idLess(*a.key, *b.key); });
  for (CanvasValue& value : canvas) {
    if (auto* card = std::get_if<SyncCard>(&value.record)) {
      if (const auto workspace = gathered.workspaces.find(card->workspaceID); workspace != gathered.workspaces.end())
        workspace->cards.push_back(std::move(card->card));
    } else if (auto* membership = std::get_if<SyncMembership>(&value.record)) {
      const auto workspace = gathered.workspaces.find(membership->workspaceID);
      if (workspace == gathered.workspaces.end()) continue;
      const bool excluded = kindOf(*value.key) == QLatin1StringView("excluded");
      (excluded ? workspace->excluded : workspace->declined).insert(std::move(membership->ref));
    }
  }
}

template <class Map, class Hash>
Map loaded(Hash&& records) {
  typename Map::Loader loader;
  loader.reserve(static_cast<std::size_t>(records.size()));
  for (auto it = records.begin(); it != records.end(); ++it) {
    QString key = it.key();
    loader.add(std::move(key), std::move(it.value()));
  }
  return std::move(loader).build();
}

} // namespace

std::expected<Collection, SyncDataError> collection(const SyncTexts& values, const Collection& local) {
  Gathered gathered;
  gathered.blocks.reserve(values.size() / 3);
  for (const auto& [key, value] : values) {
    std::optional<SyncValueRecord> record = readCheckedValue(key, value);
    if (!record) return std::unexpected(SyncDataError::invalidRecord(key));
    take(gathered, key, std::move(*record), local);
  }

  applyTasks(gathered);
  Collection library;
  library.version = local.version;
  library.blockLocations = placeBlocks(gathered);
  placeCanvasRecords(gathered);
  // Workspaces kept on this device only, with their own cards.
  local.workspaces.forEach([&](const QString& id, const Workspace& workspace) {
    if (!workspace.saved) gathered.workspaces.insert(id, workspace);
  });

  library.thoughts = loaded<Collection::Thoughts>(gathered.thoughts);
  library.blocks = loaded<Collection::Blocks>(gathered.blocks);
  library.trashBlocks = loaded<Collection::TrashDates>(gathered.trash);
  library.workspaces = loaded<Collection::Workspaces>(gathered.workspaces);
  library.connections = std::move(gathered.connections).build();
  rebuildNativeReferences(library);
  return library;
}

} // namespace velmora::SyncProjection

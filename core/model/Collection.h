#pragma once
// The whole library as one plain value: thoughts, blocks, connections,
// workspaces, the trash dates of trashed blocks and the derived location
// index. Every map is a PersistentMap, so copying a Collection costs O(1) and
// an edit copies only the paths it changes.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/PersistentMap.h"
#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/BlockLocation.h"
#include "core/model/Connection.h"
#include "core/model/ConnectionEndpoints.h"
#include "core/model/ListedBlocksCheck.h"
#include "core/model/Thought.h"
#include "core/model/Workspace.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

class JsonValue;
class JsonWriter;

struct Collection {
  using Thoughts = PersistentMap<QString, Thought>;
  using Blocks = PersistentMap<QString, Block>;
  using Connections = PersistentMap<QString, Connection>;
  using Workspaces = PersistentMap<QString, Workspace>;
  using TrashDates = PersistentMap<QString, Timestamp>;
  using Locations = PersistentMap<QString, BlockLocation>;

  std::int64_t version = 1;
  Thoughts thoughts;
  Blocks blocks;
  Connections connections;
  Workspaces workspaces;
  TrashDates trashBlocks;
  // Absent until an operation that maintains it runs; an empty present index
  // is not the same as an absent one.
  std::optional<Locations> blockLocations = Locations();
  // Which connections each thought is an end of: derived from `connections`,
  // brought up to date by the operations that read it, never stored or
  // compared.
  ConnectionEndpoints endpoints;
  // What the typed-edit quick path last verified (see ListedBlocksCheck.h).
  ListedBlocksCheck listedBlocksCheck;

  friend bool operator==(const Collection&, const Collection&) = default;
};

template <>
struct JsonCoding<Collection> {
  static Collection read(const JsonValue& v);
  static void write(JsonWriter& w, const Collection& library);
};

} // namespace velmora

#pragma once
// The steps the full and the incremental projection share: each puts the
// entries of one library record into a key → value text map under
// construction, or takes them out. An entry whose key is not a valid sync key
// (an empty or overlong id) or that has no value text is left out, so every
// key and value in the result is one a receiver accepts.
//
// Filling an empty map, entries are gathered and linked into the map once at
// the end; a key put twice keeps its last text and nothing is taken out.
// Patching a map, a text equal to the one already there changes nothing, so
// the result keeps sharing its storage where texts stay. The first encoding
// error ends the projection: finish() reports it and returns no map.

#include "core/foundation/JsonError.h"
#include "core/model/Collection.h"
#include "core/sync/SyncPlacements.h"
#include "core/sync/SyncRecordValues.h"
#include "core/sync/SyncValueText.h"

#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace velmora {

class SyncProjectionBuilder {
public:
  // An empty map, to fill.
  SyncProjectionBuilder() = default;
  // Starts from `start`'s entries, to patch; `start` itself is never changed.
  explicit SyncProjectionBuilder(const SyncTexts& start) : patch_(start.transient()), patching_(true) {}

  void put(const QString& key, std::optional<QString> text);
  void remove(const QString& key);

  void putThought(const QString& id, const Thought& thought);
  // The placements of the blocks the thought lists, given their earlier
  // placements in list order.
  void placeBlocks(const QString& id, const Thought& thought,
                   const std::vector<std::optional<EarlierPlacement>>& earlier);
  // The block's entry and, for a to-do, its task.
  void putBlock(const QString& id, const Block& block);
  void removeBlock(const QString& id);
  // The placement of a block that no thought lists: its earlier placement
  // text unchanged, else one made from its remembered location, else none.
  void putUnlistedPlacement(const QString& blockID, const Collection& collection, const SyncTexts& previous);
  void putTrash(const QString& blockID, Timestamp trashed);
  void putConnection(const QString& id, const Connection& connection);
  // Takes out the entries of `before` (workspace, cards, exclusions,
  // refusals) and puts those of `after`; an unsaved workspace has none.
  void replaceWorkspace(const QString& id, const Workspace* before, const Workspace* after);

  std::expected<SyncTexts, JsonError> finish() &&;

private:
  SyncTexts::Builder patch_;
  SyncTexts::Loader fill_;
  SyncRecordValues values_;
  bool patching_ = false;
};

} // namespace velmora

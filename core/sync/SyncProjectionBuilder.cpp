/*
 * Turns library records into sync map entries: values_ encodes the text, a key maker names it, and
 * put() is the gate through which entries reach the map. The constructor chooses between patch_
 * and fill_ through patching_. An encoding error does not interrupt the calls; it is looked at in
 * finish(), which must come last because it moves the map out.
 */
#include "core/sync/SyncProjectionBuilder.h"

#include "core/sync/SyncKeys.h"
#include "core/sync/SyncPlacements.h"

#include <QHash>

#include <utility>
#include <vector>

namespace velmora {

using namespace SyncProjection;

void SyncProjectionBuilder::put(const QString& key, std::optional<QString> text) {
  // A missing text counts as a removal, so when patching no outdated value stays under the key.
  if (!text || !isValidKey(key)) {
    remove(key);
  } else if (!patching_) {
    fill_.add(QString(key), std::move(*text));
  } else if (const QString* existing = patch_.find(key); !existing || *existing != *text) {
    patch_.set(key, std::move(*text));
  }
}

void SyncProjectionBuilder::remove(const QString& key) {
  if (patching_) patch_.remove(key);
}

void SyncProjectionBuilder::putThought(const QString& id, const Thought& thought) {
  put(thoughtKey(id), values_.thought(id, thought));
}

void SyncProjectionBuilder::placeBlocks(const QString& id, const Thought& thought,
                                        const std::vector<std::optional<EarlierPlacement>>& earlier) {
  // `earlier` must be parallel to thought.blocks, because one index reads both and the positions.
  const std::vector<SyncPosition> positions = placeThought(id, earlier);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    // An equal position is not enough to reuse the text, which also names the thought: a block
    // moved in from another thought needs a new one.
    const auto& before = earlier[i];
    // A kept position keeps its text: nothing to encode.
    const bool kept = before && !before->text.isEmpty() && before->placement.thoughtID == id &&
                      before->placement.position == positions[i];
    put(placementKey(thought.blocks[i]), kept ? before->text : values_.placement({id, positions[i]}));
  }
}

void SyncProjectionBuilder::putBlock(const QString& id, const Block& block) {
  // When patching, the task is put for blocks of other kinds too: if values_.task gives no text,
  // put() takes out the key left from when the block was a to-do.
  put(blockKey(id), values_.block(id, block));
  // A map being filled holds no task key to take out.
  if (patching_ || block.kind == BlockKind::todo) put(taskKey(id), values_.task(id, block));
}

void SyncProjectionBuilder::removeBlock(const QString& id) {
  remove(blockKey(id));
  remove(taskKey(id));
}

void SyncProjectionBuilder::putUnlistedPlacement(const QString& blockID, const Collection& collection,
                                                 const SyncTexts& previous) {
  const QString key = placementKey(blockID);
  if (!collection.blocks.contains(blockID)) {
    remove(key);
  } else if (earlierPlacement(previous, blockID)) {
    // The text goes back as found, compact or not. find() cannot give null, since
    // earlierPlacement() has just read the same key.
    put(key, *previous.find(key));
  } else if (const BlockLocation* location =
                 collection.blockLocations ? collection.blockLocations->find(blockID) : nullptr) {
    put(key, values_.placement(placementFromLocation(*location)));
  } else {
    // Still needed when patching, because an earlier text that was not usable may be in the map.
    remove(key);
  }
}

void SyncProjectionBuilder::putTrash(const QString& blockID, Timestamp trashed) {
  put(trashKey(blockID), values_.trash(trashed));
}

void SyncProjectionBuilder::putConnection(const QString& id, const Connection& connection) {
  put(connectionKey(id), values_.connection(id, connection));
}

void SyncProjectionBuilder::replaceWorkspace(const QString& id, const Workspace* before, const Workspace* after) {
  // Collected before the map is touched, so the removals below know which keys will be put again.
  std::vector<std::pair<QString, std::optional<QString>>> entries;
  if (after && after->saved) {
    entries.emplace_back(workspaceKey(id), values_.workspace(id, *after));
    for (const Card& card : after->cards) entries.emplace_back(cardKey(id, card.ref), values_.card(id, card));
    for (const ContentRef& ref : after->excluded)
      entries.emplace_back(excludedKey(id, ref), values_.membership(id, ref));
    for (const ContentRef& ref : after->declined)
      entries.emplace_back(declinedKey(id, ref), values_.membership(id, ref));
  }
  // Two cards of one reference share a key: the later one is put.
  QHash<QString, std::size_t> last;
  for (std::size_t i = 0; i < entries.size(); ++i) last.insert(entries[i].first, i);
  if (before && before->saved) {
    // Removing a key that is about to return would lose the text put() compares with, and with it
    // the shared storage.
    auto drop = [&](const QString& key) {
      if (!last.contains(key)) remove(key);
    };
    drop(workspaceKey(id));
    for (const Card& card : before->cards) drop(cardKey(id, card.ref));
    for (const ContentRef& ref : before->excluded) drop(excludedKey(id, ref));
    for (const ContentRef& ref : before->declined) drop(declinedKey(id, ref));
  }
  // If entries 1 and 2 share a key, last holds 2 and entry 1 is skipped. Putting both would change
  // the map twice even where the final text equals the old one.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (last.value(entries[i].first) == i) put(entries[i].first, std::move(entries[i].second));
}

std::expected<SyncTexts, JsonError> SyncProjectionBuilder::finish() && {
  if (values_.error()) return std::unexpected(*values_.error());
  return patching_ ? std::move(patch_).build() : std::move(fill_).build();
}

} // namespace velmora

#include "core/model/ContentReplacement.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"
#include "core/model/LocationIndex.h"
#include "core/model/TaskMetadata.h"
#include "core/model/ThoughtReferences.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

Collection::Locations& locationIndex(Collection& library) {
  if (!library.blockLocations) library.blockLocations.emplace();
  return *library.blockLocations;
}

// The thought's new list: the incoming ids, with the ids that were already in
// the trash kept right after the nearest earlier id that stays (or first).
// Live ids that leave are trashed at `now` and keep their old index entry.
std::vector<QString> rewrittenList(Collection& library, const Thought& thought, const std::vector<QString>& incoming,
                                   Timestamp now) {
  const QSet<QString> staying(incoming.begin(), incoming.end());
  // Dates as they were before this call: an id listed twice and trashed at
  // its first listing is still a newly dropped one at its second.
  const Collection::TrashDates trashedBefore = library.trashBlocks;
  Collection::Locations& index = locationIndex(library);

  std::vector<QString> leading;
  QHash<QString, std::vector<QString>> following;
  const QString* anchor = nullptr;
  for (std::size_t i = 0; i < thought.blocks.size(); ++i) {
    const QString& id = thought.blocks[i];
    if (staying.contains(id)) {
      anchor = &id;
    } else if (trashedBefore.contains(id)) {
      (anchor ? following[*anchor] : leading).push_back(id);
    } else {
      library.trashBlocks.set(id, now);
      index.set(id, BlockLocation{thought.id, std::int64_t(i)});
    }
  }

  std::vector<QString> list = std::move(leading);
  list.reserve(incoming.size() + list.size());
  for (const QString& id : incoming) {
    list.push_back(id);
    if (following.isEmpty()) continue;
    if (const auto it = following.find(id); it != following.end()) {
      list.insert(list.end(), it->begin(), it->end());
      following.erase(it);
    }
  }
  return list;
}

bool replaceStandaloneTask(Collection& library, std::vector<Block>& blocks, const QString& taskID, Timestamp now) {
  const bool keepsTask = std::any_of(blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == taskID; });
  if (!keepsTask) return false;
  for (Block& block : blocks) {
    block.kind = BlockKind::todo;
    if (!block.task) block.task = TaskPlanning::make(true, now);
    block.task->standalone = true;
    library.blocks.set(block.id, block);
  }
  return true;
}

} // namespace

Block newEmptyParagraph() {
  return Block::make(newIdentifier(), BlockKind::paragraph, QString());
}

bool replaceContent(Collection& library, const ContentRef& ref, std::vector<Block> blocks, Timestamp now) {
  const Thought* ownerBefore = source(library, ref);
  const std::optional<QString> ownerID = ownerBefore ? std::optional(ownerBefore->id) : std::nullopt;

  if (blocks.empty()) blocks.push_back(newEmptyParagraph());
  blocks = preservingTaskMetadata(library, std::move(blocks), now, false);
  if (ownerID)
    for (Block& block : blocks)
      if (block.task) block.task->standalone = false;

  std::vector<QString> incoming;
  incoming.reserve(blocks.size());
  for (const Block& block : blocks) incoming.push_back(block.id);

  Thought changed;
  if (ref.isThought()) {
    const Thought* thought = library.thoughts.find(ref.rawID);
    if (!thought) return false;
    changed = *thought;
    changed.blocks = rewrittenList(library, changed, incoming, now);
  } else {
    const Block* stored = library.blocks.find(ref.rawID);
    if (stored && stored->task && stored->task->standalone)
      return replaceStandaloneTask(library, blocks, ref.rawID, now);
    const BlockOwner owner = blockOwner(library, ref.rawID);
    if (!owner.thought || !owner.listed) return false;
    changed = *owner.thought;
    const auto at = std::find(changed.blocks.begin(), changed.blocks.end(), ref.rawID);
    const auto next = changed.blocks.erase(at);
    changed.blocks.insert(next, incoming.begin(), incoming.end());
  }

  for (Block& block : blocks) {
    library.trashBlocks.remove(block.id);
    // An unchanged block keeps its record (and the map its shared path).
    if (const Block* stored = library.blocks.find(block.id); stored && *stored == block) continue;
    const QString id = block.id;
    library.blocks.set(id, std::move(block));
  }
  // The thought whose list changed is the one re-indexed, so the index always
  // follows the lists it was written from.
  recordListLocations(library, changed);
  const QString changedID = changed.id;
  library.thoughts.set(changedID, std::move(changed));

  if (ownerID) reconcileThoughtReferences(library, *ownerID);
  return true;
}

ContentRef addThought(Collection& library, QString title, std::vector<Block> blocks, Timestamp now) {
  Thought thought;
  thought.id = newIdentifier();
  thought.title = std::move(title);
  thought.created = now;
  thought.opened = now;
  thought.blocks.reserve(blocks.size());
  for (const Block& block : blocks) thought.blocks.push_back(block.id);

  for (Block& block : blocks) {
    if (block.task) block.task->standalone = false;
    const QString id = block.id;
    library.blocks.set(id, std::move(block));
  }
  recordListLocations(library, thought);
  const QString id = thought.id;
  library.thoughts.set(id, std::move(thought));
  reconcileThoughtReferences(library, id);
  return ContentRef::thought(id);
}

ContentRef addThought(Collection& library, QString title, Timestamp now) {
  return addThought(library, std::move(title), {newEmptyParagraph()}, now);
}

} // namespace velmora

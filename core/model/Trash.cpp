#include "core/model/Trash.h"

#include "core/foundation/TextOrder.h"
#include "core/model/Availability.h"
#include "core/model/LocationIndex.h"
#include "core/model/ThoughtReferences.h"
#include "core/model/WritingStructure.h"

#include <algorithm>

namespace velmora {

namespace {

// The listed blocks of a thought that exist, trashed or not.
std::vector<Block> listedBlocks(const Collection& library, const Thought& thought) {
  std::vector<Block> blocks;
  blocks.reserve(thought.blocks.size());
  for (const QString& id : thought.blocks)
    if (const Block* block = library.blocks.find(id)) blocks.push_back(*block);
  return blocks;
}

} // namespace

void trashBlock(Collection& library, const QString& blockID, Timestamp date) {
  if (!library.blocks.contains(blockID) || library.trashBlocks.contains(blockID)) return;
  const Thought* owner = source(library, ContentRef::block(blockID));
  if (!owner) {
    library.trashBlocks.set(blockID, date);
    return;
  }
  const QString ownerID = owner->id;
  // Only visible blocks count: earlier trashed ones neither join this branch
  // nor end its range.
  const std::vector<Block> visible = content(library, ContentRef::thought(ownerID));
  library.trashBlocks.set(blockID, date);
  if (const auto range = WritingStructure::descendants(blockID, visible))
    for (qsizetype i = range->begin; i < range->end; ++i) library.trashBlocks.set(visible[std::size_t(i)].id, date);
  reconcileThoughtReferences(library, ownerID);
}

std::vector<QString> trashedBranchIDs(const Collection& library, const QString& root) {
  const Timestamp* date = library.trashBlocks.find(root);
  if (!date) return {};
  std::vector<QString> branch{root};
  const Thought* owner = source(library, ContentRef::block(root));
  if (!owner) return branch;
  const std::vector<Block> blocks = listedBlocks(library, *owner);
  if (const auto range = WritingStructure::descendants(root, blocks))
    for (qsizetype i = range->begin; i < range->end; ++i) {
      const QString& id = blocks[std::size_t(i)].id;
      if (const Timestamp* trashed = library.trashBlocks.find(id); trashed && *trashed == *date) branch.push_back(id);
    }
  return branch;
}

std::map<QString, std::vector<QString>> trashBranchGroups(const Collection& library) {
  std::map<QString, std::vector<QString>> groups;
  if (library.trashBlocks.empty()) return groups;

  // A group is a root and a descendant trashed at one date, so a block whose
  // date no other trashed block shares is in none, and a thought owning only
  // such blocks need not be walked (most trashed blocks were trashed alone).
  std::vector<Timestamp> dates;
  dates.reserve(std::size_t(library.trashBlocks.size()));
  library.trashBlocks.forEach([&](const QString&, const Timestamp& date) { dates.push_back(date); });
  std::ranges::sort(dates);
  const auto shared = [&](Timestamp date) {
    const auto [first, last] = std::equal_range(dates.begin(), dates.end(), date);
    return last - first > 1;
  };

  // Only the thoughts that own a trashed block can group anything (found
  // through the location index, so the cost follows the trash, not the
  // library); visiting them in id order makes the lists independent of the
  // map's order.
  std::vector<const Thought*> holders;
  library.trashBlocks.forEach([&](const QString& id, const Timestamp& date) {
    if (!shared(date)) return;
    const BlockOwner owner = blockOwner(library, id);
    if (owner.thought && owner.listed && !owner.thought->trashed) holders.push_back(owner.thought);
  });
  std::sort(holders.begin(), holders.end(), [](const Thought* a, const Thought* b) { return textLess(a->id, b->id); });
  holders.erase(std::unique(holders.begin(), holders.end()), holders.end());

  struct Ancestor {
    const QString* id;
    std::int64_t indent;
    const Timestamp* trashed;
  };
  std::vector<Ancestor> stack;
  for (const Thought* thought : holders) {
    stack.clear();
    for (const QString& id : thought->blocks) {
      const Block* block = library.blocks.find(id);
      if (!block) continue;
      while (!stack.empty() && stack.back().indent >= block->indent) stack.pop_back();
      const Timestamp* trashed = library.trashBlocks.find(id);
      if (trashed) {
        const auto root = std::find_if(stack.begin(), stack.end(), [&](const Ancestor& ancestor) {
          return ancestor.trashed && *ancestor.trashed == *trashed;
        });
        if (root != stack.end()) groups[*root->id].push_back(id);
      }
      stack.push_back({&id, block->indent, trashed});
    }
  }
  return groups;
}

std::set<QString> groupedTrashDescendants(const Collection& library) {
  std::set<QString> grouped;
  for (const auto& [root, ids] : trashBranchGroups(library)) grouped.insert(ids.begin(), ids.end());
  return grouped;
}

void restore(Collection& library, const ContentRef& ref) {
  if (ref.isThought()) {
    const Thought* thought = library.thoughts.find(ref.rawID);
    if (!thought) return;
    Thought restored = *thought;
    restored.trashed.reset();
    library.thoughts.set(ref.rawID, std::move(restored));
  } else {
    const QString& blockID = ref.rawID;
    if (!library.blocks.contains(blockID)) return;
    const std::vector<QString> branch = trashedBranchIDs(library, blockID);

    const BlockOwner owner = blockOwner(library, blockID);
    if (!owner.listed && owner.thought) {
      // Nobody lists it, but its entry names a thought: back to that position.
      const BlockLocation& entry = *library.blockLocations->find(blockID);
      Thought home = *owner.thought;
      const auto at = std::clamp<std::int64_t>(entry.index, 0, std::int64_t(home.blocks.size()));
      home.blocks.insert(home.blocks.begin() + at, blockID);
      recordListLocations(library, home);
      const QString homeID = home.id;
      library.thoughts.set(homeID, std::move(home));
    }
    for (const QString& id : branch) library.trashBlocks.remove(id);
    library.trashBlocks.remove(blockID);
  }
  if (const Thought* owner = source(library, ref)) reconcileThoughtReferences(library, QString(owner->id));
}

} // namespace velmora

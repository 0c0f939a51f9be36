/*
 * Joins two entries list by list, keeping the first `before` and the last `after` for each key and
 * dropping what cancels out. Where the two entries meet on the same block in different forms, cell
 * changes are first folded into whole-block changes. Only then are the lists combined, since each
 * is combined with its own kind and such a block would otherwise end up in two lists.
 */
#include "core/history/EntryMerge.h"

#include "core/history/ChangeOrder.h"

#include <QHash>

#include <map>

namespace velmora {

namespace {

// The index holds positions rather than pointers, so it stays valid while `merged` grows. A to B
// followed by B to C becomes A to C.
template <class V>
void absorb(std::vector<ObjectChange<V>>& merged, QHash<QString, std::size_t>& index, const ObjectChange<V>& change) {
  const auto found = index.constFind(change.key);
  if (found == index.constEnd()) {
    index.insert(change.key, merged.size());
    merged.push_back(change);
  } else {
    merged[*found].after = change.after;
  }
}

template <class V>
std::vector<ObjectChange<V>> combined(const std::vector<ObjectChange<V>>& earlier,
                                      const std::vector<ObjectChange<V>>& later) {
  std::vector<ObjectChange<V>> merged;
  merged.reserve(earlier.size() + later.size());
  QHash<QString, std::size_t> index;
  index.reserve(qsizetype(earlier.size() + later.size()));
  for (const ObjectChange<V>& change : earlier) absorb(merged, index, change);
  for (const ObjectChange<V>& change : later) absorb(merged, index, change);
  // Waits until both lists are in, because erasing shifts the positions the index holds. A record
  // added and then removed has ended up as nothing to nothing and goes here.
  std::erase_if(merged, [](const ObjectChange<V>& change) { return change.before == change.after; });
  sortChangesByKey(merged);
  return merged;
}

std::pair<QString, std::pair<std::size_t, std::size_t>> cellKey(const CellChange& change) {
  return {change.key, {change.at.row, change.at.column}};
}

std::vector<CellChange> combinedCells(const std::vector<CellChange>& earlier, const std::vector<CellChange>& later) {
  std::vector<CellChange> merged;
  merged.reserve(earlier.size() + later.size());
  std::map<std::pair<QString, std::pair<std::size_t, std::size_t>>, std::size_t> index;
  for (const std::vector<CellChange>* list : {&earlier, &later})
    for (const CellChange& change : *list) {
      const auto [found, added] = index.try_emplace(cellKey(change), merged.size());
      if (added)
        merged.push_back(change);
      else
        merged[found->second].after = change.after;
    }
  std::erase_if(merged, [](const CellChange& change) { return change.before == change.after; });
  sortCellChanges(merged);
  return merged;
}

// A block named by cell changes in one entry and whole in the other becomes
// one whole-record change: the cells are carried into the record they
// border (the later step's `before`, or the earlier step's `after`).
void foldCellsIntoBlocks(HistoryEntry& earlier, std::vector<CellChange>& laterCells,
                         const std::vector<ObjectChange<Block>>& laterBlocks) {
  if (earlier.cells.empty() && laterCells.empty()) return;
  QHash<QString, const ObjectChange<Block>*> laterByKey;
  for (const ObjectChange<Block>& change : laterBlocks) laterByKey.insert(change.key, &change);
  std::vector<CellChange> kept;
  QHash<QString, std::vector<CellChange>> folded;
  for (CellChange& change : earlier.cells) {
    const ObjectChange<Block>* whole = laterByKey.value(change.key);
    // Without a `before` there is no record to carry the cells into, so they stay cell changes.
    if (whole && whole->before)
      folded[change.key].push_back(std::move(change));
    else
      kept.push_back(std::move(change));
  }
  earlier.cells = std::move(kept);
  for (auto [key, cells] : folded.asKeyValueRange()) {
    // `between` is the block as it stood between the two steps. If a cell went from a to b,
    // undoing it there gives the record with a, and the new change runs from that to `between`;
    // combining then puts the later `after` in its place.
    const Block& between = *laterByKey.value(key)->before;
    earlier.blocks.push_back({key, withCellChanges(between, cells, Traversal::undo), between});
  }
  if (!folded.isEmpty()) sortChangesByKey(earlier.blocks);

  QHash<QString, ObjectChange<Block>*> earlierByKey;
  // These pointers are taken only now because the additions and the sort above can move the
  // elements.
  for (ObjectChange<Block>& change : earlier.blocks) earlierByKey.insert(change.key, &change);
  std::erase_if(laterCells, [&](const CellChange& change) {
    ObjectChange<Block>* whole = earlierByKey.value(change.key);
    if (!whole || !whole->after) return false;
    // The block's `after` now contains the cell, so the cell change leaves the list; if it were
    // kept as well, a redo would no longer find the from-side in the block.
    whole->after = withCellChanges(*whole->after, {change}, Traversal::redo);
    return true;
  });
}

} // namespace

void mergeLaterEntry(HistoryEntry& earlier, const HistoryEntry& later) {
  earlier.time = later.time;
  earlier.traversedAt.reset();
  std::vector<CellChange> laterCells = later.cells;
  foldCellsIntoBlocks(earlier, laterCells, later.blocks);
  earlier.cells = combinedCells(earlier.cells, laterCells);
  earlier.thoughts = combined(earlier.thoughts, later.thoughts);
  earlier.blocks = combined(earlier.blocks, later.blocks);
  earlier.connections = combined(earlier.connections, later.connections);
  earlier.workspaces = combined(earlier.workspaces, later.workspaces);
  earlier.trashBlocks = combined(earlier.trashBlocks, later.trashBlocks);
  const std::vector<ObjectChange<BlockLocation>> none;
  earlier.blockLocations = combined(earlier.blockLocations ? *earlier.blockLocations : none,
                                    later.blockLocations ? *later.blockLocations : none);
}

} // namespace velmora

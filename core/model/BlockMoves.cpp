/*
 * Reorders block subtrees inside one list and moves blocks between the thoughts of a library. The
 * list functions turn ids into ranges, check the target, then cut the blocks out and reinsert them
 * with shifted indents. The library functions make their checks before the first write, shift
 * indents, relist the ids on copies of both thoughts and end in finishMove. A standalone task
 * takes a shorter path that touches only the target thought.
 */
#include "core/model/BlockMoves.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"
#include "core/model/LocationIndex.h"
#include "core/model/ThoughtReferences.h"
#include "core/model/WritingStructure.h"

#include <QSet>

#include <algorithm>
#include <iterator>

namespace velmora {

namespace WritingStructure {

namespace {

// A position equal to the list's length means the end and gives 0. Callers rule out negative
// positions first.
std::int64_t indentAt(std::span<const Block> blocks, qsizetype position) {
  return position < qsizetype(blocks.size()) ? blocks[size_t(position)].indent : 0;
}

} // namespace

std::vector<Block> moving(std::vector<Block> blocks, const std::vector<QString>& ids, qsizetype to,
                          std::optional<std::int64_t> indent) {
  const std::vector<BlockRange> ranges = selectedSubtrees(QSet<QString>(ids.begin(), ids.end()), blocks);
  if (ranges.empty() || to < 0 || to > qsizetype(blocks.size())) return blocks;
  // A target equal to a range's end passes, so a run can be re-indented where it stands, or
  // scattered blocks gathered there.
  if (std::any_of(ranges.begin(), ranges.end(), [to](const BlockRange& r) { return r.contains(to); })) return blocks;

  const std::int64_t targetIndent = indent.value_or(indentAt(blocks, to));
  // The base is the smallest indent among all moved blocks, not just the first, so one shift keeps
  // their relative depth: roots at 2 and 1 with target indent 0 land at 1 and 0.
  std::int64_t base = blocks[size_t(ranges.front().begin)].indent;
  qsizetype movedBefore = 0;
  for (const BlockRange& range : ranges) {
    for (qsizetype i = range.begin; i < range.end; ++i) base = std::min<std::int64_t>(base, blocks[size_t(i)].indent);
    // The target counts positions in the original list, so blocks cut from before it are
    // subtracted at the insert. Moving range 0 to 2 to position 3 of a four-block list inserts at
    // 3 - 2 = 1 among the two left.
    if (range.end <= to) movedBefore += range.size();
  }

  std::vector<Block> moved;
  std::vector<Block> rest;
  rest.reserve(blocks.size());
  // A single forward pass with one iterator depends on the ranges being in document order and not
  // overlapping.
  auto range = ranges.begin();
  for (qsizetype i = 0; i < qsizetype(blocks.size()); ++i) {
    while (range != ranges.end() && range->end <= i) ++range;
    if (range != ranges.end() && range->contains(i)) {
      Block block = std::move(blocks[size_t(i)]);
      block.indent += targetIndent - base;
      moved.push_back(std::move(block));
    } else {
      rest.push_back(std::move(blocks[size_t(i)]));
    }
  }
  rest.insert(rest.begin() + (to - movedBefore), std::make_move_iterator(moved.begin()),
              std::make_move_iterator(moved.end()));
  return rest;
}

std::vector<Block> moving(std::vector<Block> blocks, const QString& id, qsizetype to,
                          std::optional<std::int64_t> indent) {
  const auto found = std::find_if(blocks.begin(), blocks.end(), [&id](const Block& b) { return b.id == id; });
  if (found == blocks.end() || to < 0 || to > qsizetype(blocks.size())) return blocks;
  const BlockRange range = subtree(found - blocks.begin(), blocks);
  // Unlike the overload for several ids, this one also refuses the position just after the
  // subtree.
  if (to >= range.begin && to <= range.end) return blocks;
  const std::int64_t targetIndent = indent.value_or(indentAt(blocks, to));
  if (targetIndent < 0) return blocks;

  // Read while the iterator is still valid; the erase below invalidates it.
  const std::int64_t delta = targetIndent - found->indent;
  const auto first = blocks.begin() + range.begin;
  const auto last = blocks.begin() + range.end;
  std::vector<Block> moved(std::make_move_iterator(first), std::make_move_iterator(last));
  for (Block& block : moved) block.indent += delta;
  blocks.erase(first, last);
  // Erasing an earlier run pulls the target left: a run from 1 to 3 moved to 5 goes in at 3.
  if (range.begin < to) to -= range.size();
  blocks.insert(blocks.begin() + to, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
  return blocks;
}

// The result is a position in the unchanged list, ready to be passed as the target of moving. It
// carries no indent: for siblings at indent 1 at the end of the list, the default there would be
// 0, so a caller that wants to keep the depth passes it along.
std::optional<qsizetype> siblingMoveBoundary(const QString& id, std::span<const Block> blocks, bool down) {
  const auto found = std::find_if(blocks.begin(), blocks.end(), [&id](const Block& b) { return b.id == id; });
  if (found == blocks.end()) return std::nullopt;
  const qsizetype position = found - blocks.begin();
  const std::int64_t indent = found->indent;
  if (down) {
    const qsizetype next = subtree(position, blocks).end;
    // A shallower block here means the parent's nested run has ended, so there is no next sibling.
    if (next >= qsizetype(blocks.size()) || blocks[size_t(next)].indent != indent) return std::nullopt;
    return subtree(next, blocks).end;
  }
  for (qsizetype i = position - 1; i >= 0; --i) {
    const std::int64_t other = blocks[size_t(i)].indent;
    // Deeper blocks belong to an earlier sibling's subtree and are stepped over; the first
    // shallower one ends the search.
    if (other > indent) continue;
    if (other == indent) return i;
    break;
  }
  return std::nullopt;
}

} // namespace WritingStructure

namespace {

bool isLive(const Thought* thought) {
  return thought && !thought->trashed;
}

// An id counts only if it is not in the trash and its block exists, so a non-empty list can still
// have nothing readable.
bool hasReadableBlock(const Collection& library, const Thought& thought) {
  return std::any_of(thought.blocks.begin(), thought.blocks.end(), [&library](const QString& id) {
    return !library.trashBlocks.contains(id) && library.blocks.contains(id);
  });
}

// Shifts the indent of each named block that exists, once per id.
void shiftIndents(Collection& library, const std::vector<QString>& ids, std::int64_t delta) {
  if (delta == 0) return;
  for (const QString& id : ids) {
    if (const Block* found = library.blocks.find(id)) {
      Block block = *found;
      block.indent += delta;
      library.blocks.set(id, std::move(block));
    }
  }
}

// Takes the ids out of the source's list and appends them to the target's.
void relist(Thought& source, Thought& target, const std::vector<QString>& moved) {
  const QSet<QString> leaving(moved.begin(), moved.end());
  std::erase_if(source.blocks, [&leaving](const QString& id) { return leaving.contains(id); });
  target.blocks.insert(target.blocks.end(), moved.begin(), moved.end());
}

// A source left without readable writing gets one empty paragraph to type in.
void keepWritable(Collection& library, Thought& source) {
  if (hasReadableBlock(library, source)) return;
  const QString id = newIdentifier();
  source.blocks.push_back(id);
  library.blocks.set(id, Block::make(id, BlockKind::paragraph, QString()));
}

// Creates the index when it is absent, so callers can write entries without checking.
Collection::Locations& locationIndex(Collection& library) {
  if (!library.blockLocations) library.blockLocations.emplace();
  return *library.blockLocations;
}

// Stores both thoughts, then for each in turn its locations and references.
void finishMove(Collection& library, Thought source, Thought target) {
  // Must come before the source is stored, because it may add an id to the source's list.
  keepWritable(library, source);
  library.thoughts.set(source.id, source);
  library.thoughts.set(target.id, target);
  recordListLocations(library, source);
  reconcileThoughtReferences(library, source.id);
  recordListLocations(library, target);
  reconcileThoughtReferences(library, target.id);
}

// Keeps the first occurrence of each id and its order. A repeat would be shifted twice by
// shiftIndents and listed twice by relist.
std::vector<QString> withoutRepeats(const std::vector<QString>& ids) {
  std::vector<QString> unique;
  QSet<QString> seen;
  for (const QString& id : ids)
    if (!seen.contains(id)) {
      seen.insert(id);
      unique.push_back(id);
    }
  return unique;
}

// False means that this path does not apply and nothing was changed; the caller then goes on with
// the ordinary move.
bool joinAsStandaloneTask(Collection& library, const QString& blockID, const Thought* target) {
  const Block* found = library.blocks.find(blockID);
  if (!found || !found->task || !found->task->standalone || !isLive(target)) return false;
  Thought joined = *target;
  joined.blocks.push_back(blockID);
  Block block = *found;
  block.task->standalone = false;
  block.indent = 0;
  library.blocks.set(blockID, std::move(block));
  // The block was already appended to the copy, so its position is the new size minus one.
  locationIndex(library).set(blockID, BlockLocation{joined.id, qsizetype(joined.blocks.size()) - 1});
  // Copied first, because the thought holding the id is moved away in the next statement.
  const QString targetID = joined.id;
  library.thoughts.set(targetID, std::move(joined));
  reconcileThoughtReferences(library, targetID);
  return true;
}

} // namespace

void moveBlocks(Collection& library, const std::vector<QString>& ids, const QString& sourceThoughtID,
                const QString& targetThoughtID) {
  if (sourceThoughtID == targetThoughtID) return;
  const Thought* source = library.thoughts.find(sourceThoughtID);
  const Thought* target = library.thoughts.find(targetThoughtID);
  if (!source || source->trashed || !isLive(target)) return;

  const std::vector<Block> readable = content(library, ContentRef::thought(sourceThoughtID));
  // Expanding against the readable blocks brings in nested ones and drops ids that are not in that
  // list.
  const std::vector<QString> moved = withoutRepeats(WritingStructure::expandedSelection(ids, readable));
  if (moved.empty()) return;

  const QSet<QString> movedSet(moved.begin(), moved.end());
  std::int64_t base = 0;
  // The flag lets the first match set the base; starting the minimum from 0 would hide that the
  // shallowest block sits at, say, 2. With indents 2 and 3 the base is 2 and the blocks land at 0
  // and 1.
  bool first = true;
  for (const Block& block : readable)
    if (movedSet.contains(block.id)) {
      base = first ? block.indent : std::min<std::int64_t>(base, block.indent);
      first = false;
    }

  Thought from = *source;
  Thought to = *target;
  shiftIndents(library, moved, -base);
  relist(from, to, moved);
  finishMove(library, std::move(from), std::move(to));
}

void moveBlock(Collection& library, const QString& blockID, const QString& targetThoughtID) {
  const Thought* target = library.thoughts.find(targetThoughtID);
  if (joinAsStandaloneTask(library, blockID, target)) return;

  const Thought* owner = source(library, ContentRef::block(blockID));
  if (!owner || owner->id == targetThoughtID || !isLive(target) || library.trashBlocks.contains(blockID)) return;

  const std::vector<Block> readable = content(library, ContentRef::thought(owner->id));
  std::vector<QString> moved{blockID};
  // If the block is not among the owner's readable blocks, no nested range is found and it moves
  // alone.
  if (const std::optional<BlockRange> nested = WritingStructure::descendants(blockID, readable))
    for (qsizetype i = nested->begin; i < nested->end; ++i) moved.push_back(readable[size_t(i)].id);
  moved = withoutRepeats(moved);

  const Block* block = library.blocks.find(blockID);
  Thought from = *owner;
  Thought to = *target;
  // The block is the root of what moves, so its own indent is the base: a block at 2 with a child
  // at 3 gives 0 and 1.
  shiftIndents(library, moved, block ? -block->indent : 0);
  relist(from, to, moved);
  finishMove(library, std::move(from), std::move(to));
}

} // namespace velmora

/*
 * Treats a flat list of blocks as a tree in which a block's subtree is the run of deeper blocks
 * right after it. Selection, folding, indenting and outdenting all rest on subtree(), so a branch
 * is handled as one contiguous range. Positions hold only until the list is changed; ids are used
 * to find a block again after a move.
 */
#include "core/model/WritingStructure.h"

#include <algorithm>
#include <map>

namespace velmora::WritingStructure {

namespace {

qsizetype positionOf(const QString& id, std::span<const Block> blocks) {
  for (qsizetype i = 0; i < qsizetype(blocks.size()); ++i)
    if (blocks[size_t(i)].id == id) return i;
  return -1;
}

bool isCollapsedToggle(const Block& block, const QSet<QString>& collapsed) {
  return block.kind == BlockKind::toggle && collapsed.contains(block.id);
}

// The earlier block with the same indent reached before any shallower one.
bool hasPreviousSibling(qsizetype position, std::span<const Block> blocks) {
  // With indents 0, 2, 1 the last block has no sibling: the 2 is skipped as deeper and the 0 ends
  // the search.
  const std::int64_t indent = blocks[size_t(position)].indent;
  for (qsizetype i = position - 1; i >= 0; --i) {
    const std::int64_t other = blocks[size_t(i)].indent;
    if (other > indent) continue;
    return other == indent;
  }
  return false;
}

// The nearest earlier block with a smaller indent, or -1.
qsizetype parentPosition(qsizetype position, std::span<const Block> blocks) {
  const std::int64_t indent = blocks[size_t(position)].indent;
  for (qsizetype i = position - 1; i >= 0; --i)
    if (blocks[size_t(i)].indent < indent) return i;
  return -1;
}

void indent(std::vector<Block>& blocks, qsizetype root) {
  if (!hasPreviousSibling(root, blocks)) return;
  const BlockRange range = subtree(root, blocks);
  const auto first = blocks.begin() + range.begin;
  const auto last = blocks.begin() + range.end;
  // The whole branch stays put if one block in it is at the maximum, since shifting only some
  // blocks would change their nesting.
  if (std::any_of(first, last, [](const Block& b) { return b.indent >= maximumIndent; })) return;
  std::for_each(first, last, [](Block& b) { ++b.indent; });
}

void outdent(std::vector<Block>& blocks, qsizetype root) {
  const std::int64_t former = blocks[size_t(root)].indent;
  if (former <= 0) return;
  // Has to be found before the indents drop, because afterwards the search would look for a block
  // shallower than the new indent.
  const qsizetype parent = parentPosition(root, blocks);
  const BlockRange range = subtree(root, blocks);
  const auto first = blocks.begin() + range.begin;
  const auto last = blocks.begin() + range.end;
  std::for_each(first, last, [](Block& b) { --b.indent; });
  // The branch moves only if it now stands level with its former parent; left in place, it would
  // take over the siblings after it. A at 0 with B and C at 1 becomes A, C, B when B is outdented.
  // After a deeper jump, say from 0 to 2, it is still under the parent.
  if (parent < 0 || blocks[size_t(parent)].indent != former - 1) return;

  // Out of the list, the parent's subtree ends after its remaining children.
  std::vector<Block> moved(std::make_move_iterator(first), std::make_move_iterator(last));
  blocks.erase(first, last);
  // The parent lies before the removed range, so its position still holds after the erase.
  const qsizetype at = subtree(parent, blocks).end;
  blocks.insert(blocks.begin() + at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
}

} // namespace

// The position must be inside the list. For indents 0, 1, 2, 1, 0, position 1 gives the range 1 to
// 3, end excluded.
BlockRange subtree(qsizetype position, std::span<const Block> blocks) {
  const std::int64_t indent = blocks[size_t(position)].indent;
  qsizetype end = position + 1;
  while (end < qsizetype(blocks.size()) && blocks[size_t(end)].indent > indent) ++end;
  return {position, end};
}

std::optional<BlockRange> descendants(const QString& id, std::span<const Block> blocks) {
  const qsizetype position = positionOf(id, blocks);
  if (position < 0) return std::nullopt;
  // The range is empty, not absent, when the block exists but has nothing nested under it.
  return BlockRange{position + 1, subtree(position, blocks).end};
}

std::vector<BlockRange> selectedSubtrees(const QSet<QString>& ids, std::span<const Block> blocks) {
  std::vector<BlockRange> ranges;
  if (ids.isEmpty()) return ranges;
  for (qsizetype i = 0; i < qsizetype(blocks.size());) {
    if (ids.contains(blocks[size_t(i)].id)) {
      ranges.push_back(subtree(i, blocks));
      // Jumping past the branch keeps the ranges apart: a selected block inside a selected branch
      // starts no range of its own.
      i = ranges.back().end;
    } else {
      ++i;
    }
  }
  return ranges;
}

std::vector<QString> expandedSelection(const std::vector<QString>& ids, std::span<const Block> blocks) {
  // The result follows the order of `blocks`, not of `ids`, and ids not found there drop out.
  const QSet<QString> selected(ids.begin(), ids.end());
  std::vector<QString> expanded;
  for (const BlockRange& range : selectedSubtrees(selected, blocks))
    for (qsizetype i = range.begin; i < range.end; ++i) expanded.push_back(blocks[size_t(i)].id);
  return expanded;
}

QHash<QString, int> orderedListOrdinals(std::span<const Block> blocks) {
  QHash<QString, int> ordinals;
  std::map<std::int64_t, int> counters;
  for (const Block& block : blocks) {
    // Leaving a deeper level forgets its count, so numbering there starts at 1 again under the
    // next item. Numbered blocks at indents 0, 1, 1, 0 get 1, 1, 2, 2. Another kind of block
    // resets the count at its own indent but not at shallower ones.
    counters.erase(counters.upper_bound(block.indent), counters.end());
    if (block.kind == BlockKind::numbered)
      ordinals.insert(block.id, ++counters[block.indent]);
    else
      counters.erase(block.indent);
  }
  return ordinals;
}

std::vector<Block> visible(std::span<const Block> blocks, const QSet<QString>& collapsed) {
  std::vector<Block> shown;
  for (qsizetype i = 0; i < qsizetype(blocks.size());) {
    const Block& block = blocks[size_t(i)];
    shown.push_back(block);
    // The collapsed toggle itself is shown; toggles nested inside it are skipped with the rest of
    // its branch.
    i = isCollapsedToggle(block, collapsed) ? subtree(i, blocks).end : i + 1;
  }
  return shown;
}

std::vector<Block> retainingFoldedContent(std::vector<Block> edited, std::span<const Block> before,
                                          const QSet<QString>& collapsed) {
  if (collapsed.isEmpty()) return edited;

  // The same walk as visible(): which toggle hid which positions.
  QHash<QString, BlockRange> hidden;
  for (qsizetype i = 0; i < qsizetype(before.size());) {
    const Block& block = before[size_t(i)];
    if (!isCollapsedToggle(block, collapsed)) {
      ++i;
      continue;
    }
    const BlockRange range = subtree(i, before);
    if (range.size() > 1 && !hidden.contains(block.id)) hidden.insert(block.id, {i + 1, range.end});
    i = range.end;
  }
  if (hidden.isEmpty()) return edited;

  // Holds the ids already in the result or still to come from `edited`, so a folded block that the
  // edit contains is not added twice.
  QSet<QString> present;
  for (const Block& block : edited) present.insert(block.id);
  std::vector<Block> result;
  result.reserve(edited.size());
  for (Block& block : edited) {
    // Looked up before the next line moves the block, and its id with it, into the result.
    const auto range = hidden.constFind(block.id);
    result.push_back(std::move(block));
    if (range == hidden.constEnd()) continue;
    // Folded blocks return right after their toggle: if T hides a, the edit T, x becomes T, a, x.
    // When the toggle is gone from `edited`, its hidden blocks do not come back.
    for (qsizetype i = range->begin; i < range->end; ++i) {
      const Block& folded = before[size_t(i)];
      if (present.contains(folded.id)) continue;
      present.insert(folded.id);
      result.push_back(folded);
    }
  }
  return result;
}

std::vector<Block> reindenting(std::vector<Block> blocks, const QSet<QString>& ids, int step) {
  if (step != 1 && step != -1) return blocks;
  std::vector<QString> roots;
  for (const BlockRange& range : selectedSubtrees(ids, blocks)) roots.push_back(blocks[size_t(range.begin)].id);
  // Outdenting last to first keeps the roots' order when several leave one parent.
  if (step < 0) std::reverse(roots.begin(), roots.end());
  // With A at 0 and B and C at 1, C leaves first and B then lands right after A, giving A, B, C;
  // the other order would give A, C, B.
  for (const QString& id : roots) {
    // Searched anew for each root, because an earlier outdent may have moved blocks.
    const qsizetype root = positionOf(id, blocks);
    if (root < 0) continue;
    if (step > 0)
      indent(blocks, root);
    else
      outdent(blocks, root);
  }
  return blocks;
}

} // namespace velmora::WritingStructure

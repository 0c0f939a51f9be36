#pragma once
// The outline of a block list. Blocks form a flat list, and a block owns the
// blocks that follow it with a greater indent: its subtree. These pure
// functions derive subtrees, selections, list numbers and folding from a list
// (normally one thought's blocks, in order) and return changed copies of it;
// they read only id, kind and indent, never the library, and never fail.
// Where ids repeat, the first block with the id counts.
//
// Moving subtrees within a list lives in BlockMoves.h.

#include "core/model/Block.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace velmora {

// Half-open range of list positions.
struct BlockRange {
  qsizetype begin = 0;
  qsizetype end = 0;

  qsizetype size() const { return end - begin; }
  bool empty() const { return end == begin; }
  bool contains(qsizetype position) const { return position >= begin && position < end; }

  friend bool operator==(const BlockRange&, const BlockRange&) = default;
};

namespace WritingStructure {

// The deepest indent that indenting produces.
inline constexpr std::int64_t maximumIndent = 32;

// The block at `position` and every following deeper block. `position` must
// be a valid position.
BlockRange subtree(qsizetype position, std::span<const Block> blocks);

// The positions after the block up to the end of its subtree (possibly
// empty); nothing when no block has the id.
std::optional<BlockRange> descendants(const QString& id, std::span<const Block> blocks);

// The subtrees rooted at selected blocks, disjoint and in order; a selected
// block inside an earlier selected subtree is absorbed by it.
std::vector<BlockRange> selectedSubtrees(const QSet<QString>& ids, std::span<const Block> blocks);

// Every block id of those subtrees, in document order. Order and repetition
// of `ids` do not matter; ids of no block are ignored.
std::vector<QString> expandedSelection(const std::vector<QString>& ids, std::span<const Block> blocks);

// Block id to its number (1, 2, …) for numbered-list blocks. A block of
// another kind at the same indent restarts the count; deeper blocks do not.
QHash<QString, int> orderedListOrdinals(std::span<const Block> blocks);

// The blocks left after every collapsed toggle hides its descendants. Only
// toggles fold; other ids in `collapsed` hide nothing.
std::vector<Block> visible(std::span<const Block> blocks, const QSet<QString>& collapsed);

// Puts back what folding hid, so an edit made on the visible blocks loses no
// hidden block. The blocks that visible(before, collapsed) hid return, in
// their order and unchanged, right after the collapsed toggle that hid them,
// unless the edited list already holds them. Only blocks that really were
// hidden come back: a block the user could see and deleted stays deleted.
std::vector<Block> retainingFoldedContent(std::vector<Block> edited, std::span<const Block> before,
                                          const QSet<QString>& collapsed);

// Indents (step +1) or outdents (step -1) the selected subtrees; any other
// step returns the list unchanged. Indenting makes a root the last child of
// its previous sibling and needs one, and never takes a block beyond
// maximumIndent. Outdenting a child moves its subtree after its parent's
// other children, so it becomes the parent's next sibling.
std::vector<Block> reindenting(std::vector<Block> blocks, const QSet<QString>& ids, int step);

} // namespace WritingStructure

} // namespace velmora

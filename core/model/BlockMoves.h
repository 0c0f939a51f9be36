#pragma once
// Moving blocks: reordering subtrees within one block list (pure, returning
// the new list), and moving blocks with everything nested under them from one
// thought to the end of another (changing the caller's library in place).
//
// Every refusal is silent: the list operations return their input unchanged,
// the library operations leave the library untouched. A move between thoughts
// lands the shallowest moved block at indent 0, gives a source left without
// readable blocks one new empty paragraph, writes the location index entries
// of both thoughts' lists (starting an index when there is none) and
// reconciles both thoughts' references. It costs the two thoughts' lists,
// never the library. History is the caller's business.

#include "core/model/Block.h"
#include "core/model/Collection.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

namespace WritingStructure {

// Moves the subtrees of the selected blocks, as one run in document order, to
// position `to` (0 to the list's length) of the original list. The shallowest
// moved block lands at `indent`, or at the indent of the block now at `to`
// (0 at the end), the nesting inside the run kept and no bound applied.
// Refused when nothing is selected, `to` is out of range, or `to` lies inside
// a selected subtree (just after one is allowed).
std::vector<Block> moving(std::vector<Block> blocks, const std::vector<QString>& ids, qsizetype to,
                          std::optional<std::int64_t> indent = std::nullopt);

// Moves one block's subtree to position `to`, its block landing at `indent`
// (or the indent of the block now at `to`, 0 at the end). Refused for an
// unknown id, `to` out of range, `to` within the subtree or just after it,
// and a negative target indent.
std::vector<Block> moving(std::vector<Block> blocks, const QString& id, qsizetype to,
                          std::optional<std::int64_t> indent = std::nullopt);

// The target position that swaps the block's subtree with its next (down)
// or previous (up) sibling; nothing when there is no such sibling.
std::optional<qsizetype> siblingMoveBoundary(const QString& id, std::span<const Block> blocks, bool down);

} // namespace WritingStructure

// Moves the selected blocks of a thought, with their subtrees, to the end of
// another thought. Ids that are not among the source's readable blocks are
// ignored. Nothing happens for equal thoughts, a trashed source, or a missing
// or trashed target. Task data stays as it is.
void moveBlocks(Collection& library, const std::vector<QString>& ids, const QString& sourceThoughtID,
                const QString& targetThoughtID);

// Moves one block with its untrashed nested blocks to the end of a thought.
// A standalone task joins the thought at indent 0 and stops being
// standalone. Otherwise the block leaves the thought that owns it; refused
// for a trashed block, a block without owner, and a target that is the owner,
// missing or trashed (the owner's own trash state is not looked at).
void moveBlock(Collection& library, const QString& blockID, const QString& targetThoughtID);

} // namespace velmora

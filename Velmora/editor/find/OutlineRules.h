#pragma once
// The outline of an editor's blocks as folding, find and the outline panel
// read it: a block's outline ancestors (the blocks whose section holds it:
// walking back, each earlier block shallower than every block met so far),
// the folds left when a block must show, and the heading whose section a
// block lies in. Pure.

#include "core/model/Block.h"

#include <QSet>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace velmora::OutlineRules {

// The positions of the block's outline ancestors, nearest first; nothing
// for a position outside the list.
std::vector<qsizetype> outlineAncestors(std::span<const Block> blocks, qsizetype position);

// `collapsed` without the block's outline ancestors: the folds under which
// the block at `position` shows.
QSet<QString> revealing(QSet<QString> collapsed, std::span<const Block> blocks, qsizetype position);

// The position of the block with the id; none when no block has it.
std::optional<qsizetype> positionOf(std::span<const Block> blocks, const QString& id);

// Walking back from the block (itself included), the first heading whose
// plain text, trimmed, is not empty; none when the block is not in the list
// or no such heading comes before it.
std::optional<QString> currentHeading(const QString& blockID, std::span<const Block> blocks);
// The same from the block at `position` (none outside the list).
std::optional<QString> currentHeading(std::span<const Block> blocks, qsizetype position);

} // namespace velmora::OutlineRules

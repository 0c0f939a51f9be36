/*
 * Answers outline questions over a flat block list by walking backwards and comparing indents.
 * positionOf() turns an id into a position and outlineAncestors() walks up from one; revealing()
 * and the id form of currentHeading() build on these. Nothing is stored, so a position holds only
 * for the list it was found in.
 */
#include "Velmora/editor/find/OutlineRules.h"

#include "core/model/ReadableText.h"

#include <algorithm>

namespace velmora::OutlineRules {

std::vector<qsizetype> outlineAncestors(std::span<const Block> blocks, qsizetype position) {
  std::vector<qsizetype> ancestors;
  if (position < 0 || position >= qsizetype(blocks.size())) return ancestors;
  std::int64_t limit = blocks[std::size_t(position)].indent;
  for (qsizetype at = position - 1; at >= 0 && limit > 0; --at) {
    const std::int64_t indent = blocks[std::size_t(at)].indent;
    // Skips siblings and whatever lies under them, since an ancestor must be shallower than the
    // last one found. Indents 0, 1, 2, 1, 2 with position 4 give positions 3 and 0.
    if (indent >= limit) continue;
    ancestors.push_back(at);
    limit = indent;
  }
  return ancestors;
}

QSet<QString> revealing(QSet<QString> collapsed, std::span<const Block> blocks, qsizetype position) {
  if (collapsed.isEmpty()) return collapsed;
  for (const qsizetype at : outlineAncestors(blocks, position)) collapsed.remove(blocks[std::size_t(at)].id);
  return collapsed;
}

std::optional<qsizetype> positionOf(std::span<const Block> blocks, const QString& id) {
  const auto found = std::ranges::find(blocks, id, &Block::id);
  if (found == blocks.end()) return std::nullopt;
  return qsizetype(found - blocks.begin());
}

std::optional<QString> currentHeading(const QString& blockID, std::span<const Block> blocks) {
  const std::optional<qsizetype> position = positionOf(blocks, blockID);
  if (!position) return std::nullopt;
  return currentHeading(blocks, *position);
}

std::optional<QString> currentHeading(std::span<const Block> blocks, qsizetype position) {
  if (position < 0 || position >= qsizetype(blocks.size())) return std::nullopt;
  for (qsizetype at = position; at >= 0; --at) {
    const Block& block = blocks[std::size_t(at)];
    if (isHeading(block.kind) && !plainText(block).trimmed().isEmpty()) return block.id;
  }
  return std::nullopt;
}

} // namespace velmora::OutlineRules

#pragma once
// The last step of both readers: the blocks they return stay within what the
// library model holds, whatever the source said.
// - indent is clamped to 0...WritingStructure::maximumIndent (32);
// - a line feed or carriage return left in a text or cell becomes the line
//   separator U+2028, the model's one line break inside a block (same length,
//   so marks stay in place); in a code block, whose lines are kept apart by
//   line feeds, a carriage return or line separator becomes a line feed;
// - marks (and cell marks) that do not lie inside their text, or are shorter
//   than one unit, are dropped.

#include "core/model/Block.h"

#include <vector>

namespace velmora {

void boundReadBlocks(std::vector<Block>& blocks);

// The same for one text and its marks.
void boundReadText(QString& text, std::vector<TextMark>& marks);

} // namespace velmora

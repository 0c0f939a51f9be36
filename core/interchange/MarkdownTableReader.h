#pragma once
// A GitHub pipe table of the Markdown tree to blocks.
//
// The parser silently drops cells beyond the delimiter row's count, so the
// table's source lines are checked first: when a body row (third line on)
// holds more cells than the table has columns, the table is uneven and stays
// text: one paragraph of its lines joined by U+2028, "uneven tables kept as
// text". Lines of a table inside a quote or list item are judged (and kept)
// without their container prefix (the "> " or indentation before the row), so
// a quoted table is judged like a top-level one; a top-level table's lines
// are kept exactly as written.
// Otherwise one table block: the header row then the body rows, each cell's
// inline text and marks, no table presentation.
// Internal to the Markdown reader; appends to state.blocks.

#include "core/interchange/MarkdownReadState.h"
#include "core/interchange/MarkdownTree.h"

#include <cstdint>

namespace velmora {

void readMarkdownTable(MarkdownNode table, std::int64_t indent, MarkdownReadState& state);

} // namespace velmora

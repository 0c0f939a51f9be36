#pragma once
// Markdown shapes on which the installed cmark-gfm runs away, found by a
// linear look at the text before it is parsed:
// - brackets: every link the parser closes walks back over the "![" and "["
//   openers still open in its paragraph, so a paragraph of "![[]()" repeated
//   takes time in the square of its length. The walks are estimated (open
//   brackets at each "]", counted per run of non-blank lines) against a
//   budget of a few tens of milliseconds.
// - table padding: every row shorter than the table's delimiter row is
//   padded with empty cells, so a very wide delimiter row over many short
//   rows makes a number of cells in the square of the input. The padding is
//   estimated against the input's own size.
// Ordinary writing, however long, stays far below both budgets. Pure.

#include <QStringView>

namespace velmora {

bool markdownParsingRunsAway(QStringView markdown);

} // namespace velmora

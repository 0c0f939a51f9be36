#pragma once
// The number of cells written on one source line of a Markdown pipe table:
// the line trimmed, one leading "|" dropped, then every unescaped "|" closes a
// cell, and text after the last one (or a line without one; an empty line
// included) counts one more. "| a | b |" and "a | b" count 2, "| a | b | c"
// counts 3, "a \| b" counts 1. Pure.

#include <QStringView>

namespace velmora {

int markdownTableCellCount(QStringView line);

} // namespace velmora

#pragma once
// Simple tables: the cell grid of a table block, its row and column edits, and
// the tab-separated text tables are copied and pasted as.
//
// The edits change the caller's block in place. Every one of them does
// nothing for a block whose kind is not table, or for an index out of range;
// an accepted edit first makes the grid rectangular. Column edits keep the
// column widths of the presentation in step with the columns and always leave
// a presentation stored (the default style when the block had none).

#include "core/model/Block.h"
#include "core/model/SimpleTableStyle.h"

#include <QString>

#include <vector>

namespace velmora {

using TableRows = std::vector<std::vector<QString>>;

// The block's presentation, or the default style when it has none. The two
// readings work on any block; every edit below leaves a non-table alone.
SimpleTableStyle tableStyle(const Block& block);

// The largest number of cells in any row; at least 1.
int tableColumnCount(const Block& block);

// At least one row; every row padded with empty cells to tableColumnCount();
// cellMarks, when present, reshaped to the same grid (missing entries empty,
// surplus rows dropped). The presentation is left alone.
void normalizeTable(Block& block);

void insertTableRow(Block& block, int at);
// The last remaining row is never removed.
void removeTableRow(Block& block, int at);
// Takes row `from` out and puts it back at `to` of the shortened list.
void moveTableRow(Block& block, int from, int to);

// A usable set of point widths gains 160 points for the new column.
void insertTableColumn(Block& block, int at);
// The last remaining column is never removed.
void removeTableColumn(Block& block, int at);
void moveTableColumn(Block& block, int from, int to);

// Tab-separated cells, one row per line. A cell holding a tab, a line break or
// a double quote is quoted, with its quotes doubled. Inside a cell a line
// break is the line separator U+2028, so a read cell never holds a line feed.
namespace SimpleTableText {

// CR LF and lone CR count as line breaks. A final line break adds no row; an
// empty text is one row of one empty cell. A quote that opens and never
// closes makes the whole text, as given, read as plain lines and tabs, split
// at line feeds only and without quoting.
TableRows read(const QString& text);

// No final line break; no rows give an empty text.
QString write(const TableRows& rows);

} // namespace SimpleTableText

} // namespace velmora

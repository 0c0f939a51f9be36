#pragma once
// A long table is written into the document as several text tables
// ("parts") of at most kCellsPerTextTable cells, one right under another
// with a joint between them: an empty filler block without height. Qt lays
// a text table out whole whenever anything in it changes, and each cell
// costs it look-ups among all the table's cells, so one text table of
// thousands of cells would hold the window for a quarter of a second at
// every key typed in it.

#include <QTextBlock>
#include <QTextCursor>

#include <optional>

class QTextTable;

namespace velmora {

inline constexpr int kCellsPerTextTable = 200;

// The part of the same table block right below `table` (after a joint), or
// right above it; null when there is none.
QTextTable* partBelow(const QTextTable& table);
QTextTable* partAbove(const QTextTable& table);
// How many rows a part's cells stand below the rows their paragraph formats
// name. A row inserted or deleted above a part moves every cell in it:
// rather than each cell's format changed (and the part laid out again by
// Qt), the part keeps its formats and moves by this much. Parts are written
// with none; it lives on the text table object, outside the document's
// formats, so changing it lays nothing out.
int rowOffsetOf(const QTextTable& table);
void setRowOffset(QTextTable& table, int offset);

// Whether `block` is the joint between two parts.
bool isJointBetweenParts(const QTextBlock& block);
// The text table (of the document's own frame) that holds `block`: the part
// it is in, or null outside every table.
QTextTable* tablePartHolding(const QTextBlock& block);

// Where a caret that a move from `before` left on a joint goes instead:
// into the next part's first row (or the part above's last row) in the
// column it came from, at the same distance across, for a move up or down;
// past the joint in the direction it moved otherwise. Nothing when `after`
// is not on a joint.
std::optional<int> positionAcrossJoint(const QTextCursor& before, const QTextCursor& after, bool vertical);

} // namespace velmora

#pragma once
// Structural edits of a simple table, which never go through text editing:
// the table block is changed in the editor's list, the list is shown and
// persisted as one undo step with the command's label, and the caret goes
// into a cell. A change that leaves the table as it was renders and records
// nothing. Every command refuses silently unless the editor may change
// blocks (editable, no input-method text, a writable store, the view showing
// what the library stores).
//
// Pasting a grid of cells writes it from the cell that holds the caret,
// growing the table as needed; it answers whether it took the paste. No
// command takes the thought past what the editor shows at once. GUI thread
// only.

#include "core/model/Block.h"
#include "core/model/TextMark.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class BlockEditorCoordinator;

struct TableCell {
  int row = 0;
  int column = 0;
};

namespace TableCommands {

inline const QString kAddRowLabel = QStringLiteral("Add table row");
inline const QString kAddColumnLabel = QStringLiteral("Add table column");
inline const QString kInsertRowLabel = QStringLiteral("Insert table row");
inline const QString kInsertColumnLabel = QStringLiteral("Insert table column");
inline const QString kDeleteRowLabel = QStringLiteral("Delete table row");
inline const QString kDeleteColumnLabel = QStringLiteral("Delete table column");
inline const QString kMoveRowLabel = QStringLiteral("Move table row");
inline const QString kMoveColumnLabel = QStringLiteral("Move table column");
inline const QString kResizeColumnLabel = QStringLiteral("Resize table column");
inline const QString kPasteCellsLabel = QStringLiteral("Paste table cells");
// A change that would take the thought past what the editor shows at once
// (ContentSize.h) is refused with this notice: shown again, the thought
// would open in part and read-only.
inline const QString kTooLargeNotice = QStringLiteral(
    "This table can\u2019t grow here: a thought shows at most 2,000,000 characters, 10,000 blocks and 5,000 table "
    "cells at once.");

// The common path: applies `change` to the table block `id` and records it
// under `label`; then the caret goes into `caret` (row and column limited to
// the changed table), rendered or not. True when it rendered a change.
bool changeTable(BlockEditorCoordinator& editor, const QString& id, const QString& label,
                 std::optional<TableCell> caret, const std::function<void(Block&)>& change);

// At the end of the table holding the caret; the caret goes to the first
// cell of the new row, or the top cell of the new column.
void addTableRow(BlockEditorCoordinator& editor);
void addTableColumn(BlockEditorCoordinator& editor);

// The family the table controls and the command palette run; `caret` is
// where their callers put the caret afterwards.
void insertTableRow(BlockEditorCoordinator& editor, const QString& id, int at, std::optional<TableCell> caret);
void insertTableColumn(BlockEditorCoordinator& editor, const QString& id, int at, std::optional<TableCell> caret);
void deleteTableRow(BlockEditorCoordinator& editor, const QString& id, int at, std::optional<TableCell> caret);
void deleteTableColumn(BlockEditorCoordinator& editor, const QString& id, int at, std::optional<TableCell> caret);
void moveTableRow(BlockEditorCoordinator& editor, const QString& id, int from, int to, std::optional<TableCell> caret);
void moveTableColumn(BlockEditorCoordinator& editor, const QString& id, int from, int to,
                     std::optional<TableCell> caret);
// Point widths, one per column; a table without a presentation gets one
// with a header row.
void resizeTableColumns(BlockEditorCoordinator& editor, const QString& id, std::vector<double> widths);

using CellMarks = std::vector<std::vector<std::vector<TextMark>>>;
// Writes the grid from the cell holding the caret; false, changing nothing,
// when the editor may not change blocks, the grid is empty or the caret is
// not in a table cell. Otherwise true, even when the change is not shown (too
// large for the thought, or the render declined): the paste is answered.
bool pasteCells(BlockEditorCoordinator& editor, const std::vector<std::vector<QString>>& grid,
                const std::optional<CellMarks>& marks = std::nullopt);

// Gives the editor the keyboard for editing and selects the cell's text;
// a cell that does not exist leaves the selection as it was.
void selectTableCell(BlockEditorCoordinator& editor, const QString& id, int row, int column);

} // namespace TableCommands

} // namespace velmora

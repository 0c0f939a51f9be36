#pragma once
// The table, row and column menus of a simple table, as values: each item's
// title, whether it is enabled and checked, and the command it stands for,
// for the cell (row, column) the menu was opened from. Enabling reflects the
// table as it was when the menu opened:
// - table: "Header row" / "Header column" (checked as the style says; the
//   default style has the header row on), "Distribute columns evenly",
//   "Fit columns to content", "Continue below table" (Ctrl+Return, the only
//   shortcut shown), "Block actions…";
// - row: insert above / below; move up (not in the first row) / down (not
//   in the last); delete (not the only row);
// - column: insert left / right; move left / right (not past the ends);
//   narrower, wider and delete (not the only column).
// Separators stand between the groups. Pure.

#include "core/model/Block.h"

#include <QKeySequence>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

enum class TableMenuAxis { table, row, column };

enum class TableMenuCommand {
  headerRow,
  headerColumn,
  distributeColumns,
  fitColumns,
  continueBelow,
  blockActions,
  insertRowAbove,
  insertRowBelow,
  moveRowUp,
  moveRowDown,
  deleteRow,
  insertColumnLeft,
  insertColumnRight,
  moveColumnLeft,
  moveColumnRight,
  narrowerColumn,
  widerColumn,
  deleteColumn,
};

struct TableMenuItem {
  // None: a separator.
  std::optional<TableMenuCommand> command;
  QString title;
  bool enabled = true;
  std::optional<bool> checked;
  QKeySequence shortcut;

  bool separator() const { return !command; }
};

std::vector<TableMenuItem> tableMenu(TableMenuAxis axis, const Block& table, int row, int column);

} // namespace velmora

#pragma once
// Where tables and code blocks are in the text and the keys that act on
// them: the cell or code block at the caret, moving between cells with Tab,
// clearing the cells a selection crosses, leaving a table or a code block
// with Ctrl+Return or Shift+Return, and a code block's language. Every
// change is one undo step with its own label. GUI thread only.

#include "Velmora/editor/document/EditorText.h"

#include "core/model/Block.h"

#include <QString>

#include <optional>

namespace velmora {

class BlockTextView;
class EditorInput;

// One cell of a simple table: the table block's id, row and column from 0.
struct TableCellPosition {
  QString id;
  int row = 0;
  int column = 0;
  friend bool operator==(const TableCellPosition&, const TableCellPosition&) = default;
};

class TableAndCodeKeys {
public:
  TableAndCodeKeys(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  // The cell at `at` (the caret when none), or none outside a table.
  std::optional<TableCellPosition> tableCell(std::optional<qsizetype> at = std::nullopt) const;
  struct SelectedCode {
    Block block;
    TextRange range;
  };
  // The code block holding the whole selection, its trailing line end left out.
  std::optional<SelectedCode> selectedCode() const;
  // The text of the cell at `at`, its line end left out.
  std::optional<TextRange> cellContentRange(qsizetype at) const;
  void selectTablePosition(qsizetype position);
  void navigateTable(bool backwards);
  bool exitTable();
  bool exitCodeBlock(bool splittingAtSelection);
  void setCodeLanguage(const QString& languageID, const QString& blockID);
  // A selection that starts in a cell and goes past its text.
  bool hasCrossCellSelection() const;
  // Empties the selected part of every cell a cross-cell selection covers
  // (cells never merge); false when there is no such selection.
  bool clearTableSelection();

private:
  EditorInput& input_;
  BlockTextView& view_;
};

} // namespace velmora

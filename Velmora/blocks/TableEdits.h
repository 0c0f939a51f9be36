#pragma once
// What the table menus and the column drag do to a simple table. Every edit
// goes through the editor's TableCommands::changeTable: one undoable step
// with its own label, the caret put into a cell where the menus say, and
// nothing at all (no step, no caret) when the editor may not change blocks
// or the table would stay as it was.
//
// Widths are taken as the table shows them now (TableWidths at the editor's
// writing width) and stored as point widths: distributing gives every
// column the same share of their total; "narrower" and "wider" change one
// column by 32, and a drag sets one, each kept within 40…2000 (not a number
// becomes 40). Fitting removes stored widths of both kinds. Header toggles
// start from the table's style (the default has a header row) and write a
// presentation. GUI thread only.

#include "Velmora/blocks/TableMenus.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class BlockTextView;
class TableWidths;

namespace TableEdits {

inline const QString kToggleHeaderLabel = QStringLiteral("Toggle table header");
inline const QString kDistributeColumnsLabel = QStringLiteral("Distribute columns");
inline const QString kFitColumnsLabel = QStringLiteral("Fit table columns");
inline constexpr double kWidthStep = 32;

double clampedWidth(double width);
std::vector<double> distributed(const std::vector<double>& widths);
std::vector<double> adjusted(std::vector<double> widths, int column, double delta);

// A menu command for the table `id`, chosen in cell (row, column).
void run(BlockTextView& editor, const TableWidths& widths, const QString& id, TableMenuCommand command, int row,
         int column);
// One column `delta` points wider (narrower when negative).
void adjustWidth(BlockTextView& editor, const TableWidths& widths, const QString& id, int column, double delta);
// A drag's result: the table's point widths become `widths`.
void setWidths(BlockTextView& editor, const QString& id, std::vector<double> widths);

} // namespace TableEdits

// One column's divider dragged: the column is as wide as it was plus how
// far the pointer moved, within 40…2000; the others keep their widths.
class ColumnDrag {
public:
  ColumnDrag(std::vector<double> start, int column, double startX);
  const std::vector<double>& moveTo(double x);
  const std::vector<double>& widths() const { return widths_; }
  // The widths to store: none when the drag ended where it began.
  std::optional<std::vector<double>> result() const;
  int column() const { return column_; }

private:
  std::vector<double> start_;
  std::vector<double> widths_;
  int column_;
  double startX_;
};

} // namespace velmora

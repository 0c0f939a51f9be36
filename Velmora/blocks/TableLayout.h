#pragma once
// The one source of a simple table's column widths, in points.
//
// widths(table, available, cellWidth), for n = the table's column count:
// 1. stored point widths win when there is one per column, each finite and
//    within 40…2000, whatever the available width;
// 2. else stored fractions (when the table has a style with relative widths)
//    share E = max(available, 128 × n), each column at least 80 — not
//    scaled further;
// 3. else the content is measured: per column, over the first 200 rows, the
//    widest cell text (`cellWidth`: its first 512 characters, widest line)
//    ceiled plus 32 (32 for a table without rows), at most 300, and at least
//    128 when a cell of the column has more than 3 characters, else 56;
//    measured columns narrower in sum than `available` are stretched in
//    proportion to fill it exactly; wider ones are left to overflow.
// An available width that is not a finite positive number counts as 0.
//
// TableTextMeasure is the real `cellWidth`: the system font at 16, semibold,
// as header cells are drawn, remembered per cell text, so a keystroke
// measures only the cell that changed. Main thread (fonts).

#include "core/model/Block.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace velmora {

namespace TableLayout {

// The widest line of a cell's text, in points.
using CellWidth = std::function<double(const QString& cell)>;

std::vector<double> widths(const Block& table, double available, const CellWidth& cellWidth);

// A table's widths as last computed: reused while the block and the
// available width are exactly these.
struct Measurement {
  Block block;
  double available = 0;
  std::vector<double> widths;

  friend bool operator==(const Measurement&, const Measurement&) = default;
};

inline constexpr int kMeasuredRows = 200;
inline constexpr int kMeasuredCharacters = 512;

} // namespace TableLayout

class TableTextMeasure {
public:
  TableTextMeasure();
  // The widest of the lines of the cell's first 512 characters; 0 for none.
  double cellWidth(const QString& cell);
  TableLayout::CellWidth function() {
    return [this](const QString& cell) { return cellWidth(cell); };
  }
  // Lines measured since made (each cell text once), for tests.
  int measuredCells() const { return measured_; }

private:
  QFont font_;
  QHash<QString, double> widths_;
  int measured_ = 0;
};

} // namespace velmora

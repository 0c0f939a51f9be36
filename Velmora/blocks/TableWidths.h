#pragma once
// The column widths one editor's tables show, for the editor's rendering
// and its table layout pass (the editor's TypographyNeighbours): the widths
// of TableLayout, with the cells measured once per text (TableTextMeasure)
// and each table's answer kept while its block and the available width stay
// exactly the same. While a column is dragged, the dragged table shows the
// drag's widths instead (the library changes only when the drag ends).
// GUI thread only (fonts).

#include "Velmora/blocks/TableLayout.h"
#include "Velmora/editor/document/TypographyNeighbours.h"

#include <QHash>

#include <optional>
#include <utility>

namespace velmora {

class TableWidths final : public TypographyNeighbours {
public:
  // What a table is offered of the writing width W: W − 12, at least 80.
  static double available(double writingWidth);

  std::vector<double> tableColumnWidths(const Block& table, int columns, double available) const override;
  // The widths the table shows in a writing column of `writingWidth`.
  std::vector<double> shown(const Block& table, double writingWidth) const;

  // Forgets the tables the editor no longer shows.
  void tableLayoutBegins(std::span<const Block> blocks) const override;

  const std::optional<std::pair<QString, std::vector<double>>>& preview() const { return preview_; }
  void setPreview(std::optional<std::pair<QString, std::vector<double>>> preview) { preview_ = std::move(preview); }

  TableLayout::CellWidth measure() const { return measure_.function(); }
  // Tables computed rather than taken from what was kept, and how many are
  // kept, for tests and benchmarks.
  int computed() const { return computed_; }
  qsizetype kept() const { return measurements_.size(); }

private:
  mutable TableTextMeasure measure_;
  mutable QHash<QString, TableLayout::Measurement> measurements_;
  mutable int computed_ = 0;
  std::optional<std::pair<QString, std::vector<double>>> preview_;
};

} // namespace velmora

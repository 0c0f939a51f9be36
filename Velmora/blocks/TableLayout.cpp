/*
 * Works out how wide each column of a simple table is. widths() tries stored point widths, then
 * stored fractions, and measures the cells only when both are absent. It gets its text measure as
 * a function, so the layout rules need no fonts; TableTextMeasure supplies one that uses the
 * system font and remembers its answers.
 */
#include "Velmora/blocks/TableLayout.h"

#include "core/model/SimpleTables.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double kFractionFloor = 80;
constexpr double kFractionShare = 128;
constexpr double kNarrowMinimum = 56;
constexpr double kWideMinimum = 128;
constexpr double kNaturalPadding = 32;
constexpr double kNaturalCap = 300;
// Remembered cell widths before the memo starts afresh.
constexpr qsizetype kMemoLimit = 50'000;

// Grapheme clusters, counted up to `limit` (then the position after the
// limit-th cluster).
struct Clusters {
  int count = 0;
  qsizetype end = 0;
};

// Stops at `limit`, so a long cell costs no more than a short one. Empty text gives a count and an
// end of 0.
Clusters clusters(const QString& text, int limit) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  Clusters result;
  while (result.count < limit) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) break;
    ++result.count;
    result.end = next;
  }
  return result;
}

bool isNewline(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

std::vector<double> TableLayout::widths(const Block& table, double available, const CellWidth& cellWidth) {
  const int n = tableColumnCount(table);
  if (n < 1) return {};
  if (!std::isfinite(available) || available < 0) available = 0;
  const std::optional<SimpleTableStyle>& style = table.tablePresentation;
  const SimpleTableStyle shown = style.value_or(SimpleTableStyle{});
  if (std::optional<std::vector<double>> points = shown.validPointWidths(n)) return std::move(*points);

  if (style && style->columnWidths) {
    // With 300 available and 3 columns the share is 384, not 300; a fraction of 0.1 then gives
    // 38.4, raised to 80.
    const double share = std::max(available, kFractionShare * n);
    std::vector<double> result;
    result.reserve(static_cast<std::size_t>(n));
    for (double fraction : style->widths(n)) result.push_back(std::max(fraction * share, kFractionFloor));
    return result;
  }

  const std::size_t rows = std::min<std::size_t>(table.cells.size(), kMeasuredRows);
  std::vector<double> result(static_cast<std::size_t>(n), 0);
  double sum = 0;
  for (int c = 0; c < n; ++c) {
    const auto column = static_cast<std::size_t>(c);
    double widest = 0;
    bool wide = false;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::vector<QString>& row = table.cells[r];
      if (column >= row.size() || row[column].isEmpty()) continue;
      const QString& text = row[column];
      // Four clusters are enough to know that there are more than 3, and once one cell has settled
      // it the rest are not counted.
      wide = wide || clusters(text, 4).count > 3;
      widest = std::max(widest, cellWidth(text));
    }
    const double natural = table.cells.empty() ? kNaturalPadding : std::ceil(widest) + kNaturalPadding;
    // A widest text of 41.3 gives 42 + 32 = 74: kept for a column of short cells, raised to 128
    // when one has more than 3 characters.
    result[column] = std::max(std::min(natural, kNaturalCap), wide ? kWideMinimum : kNarrowMinimum);
    sum += result[column];
  }
  if (available > sum) {
    // The sum is never zero here, as each column is at least 56. Columns of 128 and 72 in 300 are
    // scaled by 1.5 to 192 and 108.
    const double scale = available / sum;
    for (double& width : result) width *= scale;
  }
  return result;
}

TableTextMeasure::TableTextMeasure() : font_(QFontDatabase::systemFont(QFontDatabase::GeneralFont).families()) {
  font_.setPixelSize(16);
  font_.setWeight(QFont::DemiBold);
}

double TableTextMeasure::cellWidth(const QString& cell) {
  if (const auto found = widths_.constFind(cell); found != widths_.constEnd()) return *found;
  // Cut after a whole cluster, so no character is measured in halves.
  const QString head = cell.left(clusters(cell, TableLayout::kMeasuredCharacters).end);
  const QFontMetricsF metrics(font_);
  double widest = 0;
  qsizetype start = 0;
  // Runs one step past the end so that the last line is measured without a newline after it.
  for (qsizetype i = 0; i <= head.size(); ++i) {
    if (i < head.size() && !isNewline(head[i])) continue;
    if (i > start) widest = std::max(widest, metrics.horizontalAdvance(head.mid(start, i - start)));
    start = i + 1;
  }
  // Dropping everything bounds the memory and costs only measuring again.
  if (widths_.size() >= kMemoLimit) widths_.clear();
  widths_.insert(cell, widest);
  ++measured_;
  return widest;
}

} // namespace velmora

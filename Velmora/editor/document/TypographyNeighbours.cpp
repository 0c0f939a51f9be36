/*
 * Fallback answers for rendering when nothing overrides them: equal column widths and no link
 * detection.
 */
#include "Velmora/editor/document/TypographyNeighbours.h"

#include <algorithm>

namespace velmora {

std::vector<double> TypographyNeighbours::tableColumnWidths(const Block&, int columns, double available) const {
  // At least one column keeps the division valid: 0 columns at 300 points give one width.
  const int count = std::max(columns, 1);
  return std::vector<double>(static_cast<std::size_t>(count), available / count);
}

void TypographyNeighbours::detectLinks(AttributedText&, std::optional<TextRange>) const {}

const TypographyNeighbours& TypographyNeighbours::plain() {
  static const TypographyNeighbours neighbours;
  return neighbours;
}

} // namespace velmora

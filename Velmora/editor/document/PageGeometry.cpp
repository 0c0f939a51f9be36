/*
 * Works out a page's insets, gutter and widths, each from the ones before it.
 */
#include "Velmora/editor/document/PageGeometry.h"

#include <algorithm>

namespace velmora {

double defaultTopInset(bool compact) {
  return compact ? 16 : 36;
}

PageGeometry pageGeometry(const PageOptions& options, double contentWidth, double tableWidth) {
  PageGeometry geometry;
  // A regular page 1000 wide gets an inset of (1000 - 724) / 2 = 138, the same gutter, and 724 for
  // writing.
  geometry.horizontalInset = options.taskRow ? 0 : options.compact ? 24 : std::max(48.0, (contentWidth - 724) / 2);
  geometry.verticalInset = options.topInset;
  geometry.gutter = options.taskRow ? 0 : std::max(44.0, geometry.horizontalInset);
  geometry.writingWidth = std::max(80.0, contentWidth - geometry.horizontalInset - geometry.gutter);
  const double table = std::max(tableWidth, geometry.writingWidth);
  // A table at most 1 point wider than the column does not cause scrolling.
  geometry.horizontalScroller = table > geometry.writingWidth + 1;
  geometry.documentWidth = geometry.horizontalScroller ? 2 * geometry.horizontalInset + table + 24 : contentWidth;
  return geometry;
}

} // namespace velmora

/*
 * Works from the outside in: the reserved outline width narrows the column, the column limits the
 * link, and the link's bottom edge pushes the editor down.
 */
#include "Velmora/shell/FocusedThoughtLayout.h"

#include <algorithm>

namespace velmora {

FocusedThoughtLayout focusedThoughtLayout(QSizeF page, bool showEditorOutline, bool sourceLink, QSizeF linkSize) {
  using Layout = FocusedThoughtLayout;
  Layout layout;
  const double w = page.width();
  const double h = page.height();
  layout.wide = w >= Layout::kWideWidth;
  layout.floatingOutline = !layout.wide && showEditorOutline;
  layout.reservedOutlineWidth = layout.wide && showEditorOutline ? Layout::kReservedOutlineWidth : 0;
  layout.column = QRectF(0, 0, std::max(0.0, w - layout.reservedOutlineWidth), h);
  // A page 1100 wide with the outline shown leaves 1100 - 272 - 724 = 104, so the padding is 52 +
  // 1 = 53. With less room it stops at 48 + 1 = 49.
  layout.linkPadding = std::max(48.0, (w - layout.reservedOutlineWidth - 724) / 2) + 1;
  double editorTop = 0;
  if (sourceLink) {
    layout.link = QRectF(layout.linkPadding, 24,
                         std::min(linkSize.width(), std::max(0.0, layout.column.width() - 2 * layout.linkPadding)),
                         linkSize.height());
    editorTop = layout.link.bottom() + 16;
    layout.editorTopInset = 12;
  }
  layout.editor = QRectF(0, editorTop, layout.column.width(), std::max(0.0, h - editorTop));
  layout.outlineMaximumHeight = std::min(h - 32, 480.0);
  if (showEditorOutline) {
    // On a page less than 32 high the maximum is negative; the rectangle's height stops at 0.
    const double panelHeight = std::max(0.0, layout.outlineMaximumHeight);
    layout.outlinePanel = QRectF(w - Layout::kOutlinePadding - Layout::kOutlineWidth, Layout::kOutlinePadding,
                                 Layout::kOutlineWidth, panelHeight);
  }
  return layout;
}

} // namespace velmora

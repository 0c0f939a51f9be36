/*
 * Answers where blocks and controls lie by asking the view again on each call, so no position is
 * kept here that a scroll or a new layout could make stale. One scroll offset links the two
 * coordinate systems: adding it takes a viewport rectangle into the document, subtracting it takes
 * it back.
 */
#include "Velmora/editor/controls/OverlayGeometry.h"

#include "Velmora/editor/BlockTextView.h"

#include "core/model/Block.h"

#include <QWidget>

namespace velmora {

std::optional<QRectF> OverlayGeometry::lineRect(const QString& blockID) const {
  return view_.lineRect(blockID);
}

std::optional<QRectF> OverlayGeometry::blockFrame(const QString& blockID) const {
  return view_.blockFrame(blockID);
}

std::optional<QRectF> OverlayGeometry::codeBlockRect(const QString& blockID) const {
  return view_.codeBlockRect(blockID);
}

double OverlayGeometry::writingLeft() const {
  return view_.writingLeft();
}

double OverlayGeometry::writingWidth() const {
  return view_.writingWidth();
}

double OverlayGeometry::pageWidth() const {
  const double page = view_.pageGeometry().documentWidth;
  // Without a positive document width, the viewport's own width stands in.
  return page > 0 ? page : view_.viewport()->width();
}

QPointF OverlayGeometry::offset() const {
  return view_.scrollOffset();
}

QRectF OverlayGeometry::visibleRect() const {
  return toDocument(QRectF(view_.viewport()->rect()));
}

QRectF OverlayGeometry::placementBand() const {
  const QRectF visible = visibleRect();
  // A viewport 600 high scrolled down to 1000 shows 1000 to 1600, so its band runs from 400 to
  // 2200.
  return visible.adjusted(0, -visible.height(), 0, visible.height());
}

bool OverlayGeometry::inBand(const QRectF& documentRect) const {
  const QRectF band = placementBand();
  // Only the heights count: a control may stand left of the column.
  return documentRect.bottom() >= band.top() && documentRect.top() <= band.bottom();
}

std::pair<std::size_t, std::size_t> OverlayGeometry::bandBlocks(std::span<const Block> shown) const {
  const QRectF band = placementBand();
  return view_.blocksAcross(shown, band.top(), band.bottom());
}

bool OverlayGeometry::place(QWidget& control, const QRectF& documentRect) const {
  const QRect frame = toViewport(documentRect).toRect();
  // The frame is rounded already, so a shift too small to change a pixel leaves the widget
  // untouched.
  if (control.geometry() == frame) return false;
  control.setGeometry(frame);
  return true;
}

} // namespace velmora

#pragma once
// Where the controls laid over an editor's text go: every overlay (check
// boxes, gutter buttons, task buttons, and the code headers and table
// controls of embedded blocks) places itself through this one helper.
//
// Block geometry is in document coordinates, the layout's (the editor's
// own, as if the whole page were one tall view); overlay controls are
// children of the viewport, which scrolling moves the document under, so a
// control's frame is its document rectangle moved into the viewport. A
// refresh places only the controls whose block lies within the placement
// band (the visible part of the page and one screen height above and below
// it); the others keep their last frame, hidden.
//
// Reads the view; never changes it. GUI thread only.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <utility>

class QWidget;

namespace velmora {

class BlockTextView;
struct Block;

class OverlayGeometry {
public:
  explicit OverlayGeometry(const BlockTextView& view) : view_(view) {}

  const BlockTextView& view() const { return view_; }

  // ---- blocks, in document coordinates ----
  // The block's first line; none when it is not in the text.
  std::optional<QRectF> lineRect(const QString& blockID) const;
  // The full-width band of all the block's lines.
  std::optional<QRectF> blockFrame(const QString& blockID) const;
  // A code block's body.
  std::optional<QRectF> codeBlockRect(const QString& blockID) const;

  // ---- the writing column ----
  // Its left edge (where indent 0 starts), width and right edge.
  double writingLeft() const;
  double writingWidth() const;
  double writingRight() const { return writingLeft() + writingWidth(); }
  // The document's width (the page, wider than the column).
  double pageWidth() const;

  // ---- document <-> viewport ----
  QPointF toViewport(QPointF documentPoint) const { return documentPoint - offset(); }
  QRectF toViewport(const QRectF& documentRect) const { return documentRect.translated(-offset()); }
  QPointF toDocument(QPointF viewportPoint) const { return viewportPoint + offset(); }
  QRectF toDocument(const QRectF& viewportRect) const { return viewportRect.translated(offset()); }

  // The part of the document the viewport shows, and the placement band.
  QRectF visibleRect() const;
  QRectF placementBand() const;
  bool inBand(const QRectF& documentRect) const;
  // The indices [first, last) of the blocks (shown ones, in document order)
  // whose frames reach into the placement band, found by binary search over
  // the cached frames.
  std::pair<std::size_t, std::size_t> bandBlocks(std::span<const Block> shown) const;

  // Puts a viewport child at a document rectangle (rounded to whole pixels),
  // writing its geometry only when it differs. True when it moved.
  bool place(QWidget& control, const QRectF& documentRect) const;

private:
  QPointF offset() const;

  const BlockTextView& view_;
};

} // namespace velmora

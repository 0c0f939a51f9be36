#pragma once
// The marks a card preview draws over its laid-out writing: list numbers and
// bullets, check boxes (the shared check-box drawing), quote rules, callout
// bulbs, toggle chevrons and dividers, found from each block's first line in
// the preview document and placed by CanvasPreviewMarkers.

#include "Velmora/canvas/CanvasPreviewMarkers.h"
#include "Velmora/controls/look/ControlPalette.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace velmora {

class DocumentEditorText;

struct CanvasPreviewMark {
  CanvasPreviewMarkers::Kind kind = CanvasPreviewMarkers::Kind::none;
  QString text;
  // In the preview's coordinates (after scaling, its top-left at the origin).
  QRectF rect;
  bool checked = false;
  // The grey hint of an empty block, and where its text starts (top-left).
  QString hint;
  QPointF hintAt;
};

// The marks of `blocks` laid out in `text`'s document, drawn at `scale`; only
// blocks whose first line starts above `visibleHeight` get one, and a check
// box only when its whole line is shown.
std::vector<CanvasPreviewMark> canvasPreviewMarks(const DocumentEditorText& text, const std::vector<Block>& blocks,
                                                  double scale, double width, double visibleHeight);

void paintCanvasPreviewMarks(QPainter& painter, const std::vector<CanvasPreviewMark>& marks, Appearance appearance,
                             bool increasedContrast);

} // namespace velmora

#pragma once
// The pointer over an editor: which block it hovers (the gutter and the
// plan button follow that block), which control it hovers, and the cursor.
//
// A block's hover zone spans its frame, 1 point above and 3 points below,
// from 46 points left of the column (where the gutter buttons sit) to the
// column's right edge, and for a to-do 36 points further (where its plan
// button sits); where two zones overlap the earlier block wins. The task
// controls' own zone comes first. Hover needs the pointer really over the
// editor: another view lying over it (a bar, a panel) clears hover there,
// as does another window becoming the active one. Refreshes asked for
// after something moved (a palette closing, a drag ending) are coalesced
// into one per event-loop turn.
//
// Cursors: the pointing hand over a link, a control's own cursor over it
// (the open hand over the handle), the arrow in the margins, the text
// cursor in the column.
//
// Positions are in document coordinates unless named otherwise. GUI thread
// only.

#include "Velmora/controls/look/ViewportFilter.h"

#include "core/model/Block.h"

#include <QCursor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>
#include <span>

class QWidget;

namespace velmora {

class BlockTextView;
class EditorControls;

namespace HoverRules {

using FrameOf = std::function<std::optional<QRectF>(const QString& blockID)>;
// The block whose zone holds the point, among the shown blocks (document
// order), with the column's edges given; none outside every zone.
std::optional<QString> hoveredBlock(QPointF point, std::span<const Block> shown, const FrameOf& frame,
                                    double columnLeft, double columnRight, double boundsWidth);

} // namespace HoverRules

// Whether the pointer at `windowPoint` (the window's coordinates) lies over
// the widget itself, shown, and not under another widget covering it.
bool ownsPointer(const QWidget& widget, QPointF windowPoint);

class EditorHover final : public QObject {
  Q_OBJECT
public:
  explicit EditorHover(EditorControls& controls);

  // The block hovered at a point, task controls first.
  std::optional<QString> blockID(QPointF point) const;
  // The cursor a point asks for; none in the text column.
  std::optional<QCursor> controlCursor(QPointF point) const;

  // Every hover state again from where the pointer is now, on the next turn.
  void refreshBlockHover();
  bool refreshPending() const { return pending_; }
  // The hover of the overlay buttons at a point (none: the pointer is not
  // over the editor).
  void updateControlHover(std::optional<QPointF> point);
  // The cursor again where the pointer rests (after controls moved).
  void invalidateCursor();
  void clearHover();

  // Follows a pointer move over the viewport (viewport coordinates); true
  // when the platform's own handling is to be skipped.
  bool pointerMoved(QPointF viewportPoint, QPointF windowPoint);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool live() const;

  EditorControls& controls_;
  bool pending_ = false;
  ViewportFilter viewportFilter_; // last, so it goes first
};

} // namespace velmora

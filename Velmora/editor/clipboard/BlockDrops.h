#pragma once
// Drag and drop of whole blocks within one editor, and of files onto it.
//
// The source side: the gutter's handle starts a drag of its block (with the
// selection it belongs to and everything nested under them), carrying one
// item of the type "com.orvane.block-reorder" that holds the handle's block
// id; the other dragged ids stay here. Only this application understands
// the type, so other programs refuse the drag.
//
// The drop side: a drag over the view chooses a drop target, a block
// boundary found from the cached block frames by binary search: before the
// first block whose middle lies below the pointer, or after the last block.
// The drop line is drawn from `insertionY`. Dropping the editor's own drag
// moves the blocks there (one step, "Move blocks"), or copies them when Ctrl
// is held at the drop, the desktop's copy modifier ("Duplicate blocks").
// Another editor's drag, a drag whose block went meanwhile, or a drag that
// left the view drops nothing. Dragged files become media blocks at a
// boundary through the clipboard's file paste.
//
// Text selected in this view and dropped back into it keeps the platform's
// behaviour, made one step ("Drag text"): the words leave their place and
// arrive where they were dropped, or stay and arrive there too when Ctrl
// is held. Their copy is taken at the drop, while the selection still
// stands. Every other drag (text from elsewhere) keeps the platform's
// handling.
//
// Positions are in document coordinates. GUI thread only.

#include <QPointF>
#include <QString>
#include <Qt>

#include <optional>
#include <vector>

class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QObject;

namespace velmora {

class BlockTextView;

class BlockDrops {
public:
  static inline const QString kReorderType = QStringLiteral("com.orvane.block-reorder");
  static inline const QString kTextDragLabel = QStringLiteral("Drag text");

  explicit BlockDrops(BlockTextView& view) : view_(view) {}

  // ---- the drag this view started ----
  const std::optional<QString>& draggedBlockID() const { return draggedBlockID_; }
  const std::vector<QString>& draggedBlockIDs() const { return draggedBlockIDs_; }
  void dragBegan(const QString& handleBlockID, std::vector<QString> carried);
  // The drag ended, dropped or not: every drag state is cleared.
  void dragEnded();

  // ---- where a drop would land ----
  struct DropTarget {
    // The index in the editor's blocks (folded ones included) the drop
    // inserts before; their count for the end.
    qsizetype index = 0;
    // The drop line's height in the document.
    double y = 0;
    friend bool operator==(const DropTarget&, const DropTarget&) = default;
  };
  std::optional<DropTarget> dropTarget(double y) const;
  const std::optional<qsizetype>& dropInsertionIndex() const { return dropIndex_; }
  const std::optional<double>& insertionY() const { return insertionY_; }

  // This view's own block drag, its block still shown.
  bool isOwnBlockDrag(const QMimeData& data, const QObject* source) const;
  // Files, onto an editor that takes them (not a task row's).
  bool isWritingFileDrag(const QMimeData& data) const;

  // ---- a block drag over the view ----
  // The drop target follows the pointer (viewport coordinates); the
  // answer is the operation offered: none, a move, or a copy with Ctrl.
  Qt::DropAction updateBlockDrop(const QMimeData& data, const QObject* source, QPointF viewportPoint, bool copying);
  // Moves (or copies) the dragged blocks to the drop target; false for a
  // drag that is not this view's own or has no target.
  bool performBlockDrop(const QMimeData& data, const QObject* source, bool copying);

  // ---- the view's drag events: true when handled here ----
  bool moved(QDragMoveEvent& event);
  bool left();
  bool dropped(QDropEvent& event);

private:
  // Text this view's selection started dragging, dropped back on it.
  bool isOwnTextDrag(const QDropEvent& event) const;
  void dropOwnText(QDropEvent& event);
  void setTarget(const std::optional<DropTarget>& target);
  void autoscroll(double viewportY);

  BlockTextView& view_;
  std::optional<QString> draggedBlockID_;
  std::vector<QString> draggedBlockIDs_;
  std::optional<qsizetype> dropIndex_;
  std::optional<double> insertionY_;
};

} // namespace velmora

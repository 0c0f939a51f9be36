#pragma once
// Left of the writing column, the gutter shows two buttons for one block at
// a time, the control block: the insert button (a plus: the block-actions
// palette on its insert page) and the handle (a grip: the palette on its
// actions page, or, dragged, a block drag). A right click on either opens
// the actions page.
//
// The control block is, in this order: the block whose palette is open, the
// block being dragged, the hovered block, and, while the keyboard is in the
// editor and the pointer outside it, the caret's block. Both buttons hide
// while block controls may not edit, in a task row's editor, and for a
// block without a line. The handle sits 23 points left of the column (never
// left of the view), the insert button 46 points; a column nearer than 46
// points to the edge shows the handle alone.
//
// A drag of the handle carries the block with the selection it belongs to
// and every block nested under them: one item of the reorder type holding
// the handle's block id, and a 260 by 40 image labelled with the block's
// text (its first 70 characters, line breaks as spaces), its kind's name
// when it is empty, or "3 blocks (including nested)".
//
// The rules are pure functions; GutterControls keeps the two buttons. GUI
// thread only.

#include "Velmora/controls/look/EditorControlButton.h"
#include "core/model/Block.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QMimeData;

namespace velmora {

class EditorControls;

namespace GutterRules {

struct Candidates {
  std::optional<QString> menuBlock;
  std::optional<QString> draggedBlock;
  std::optional<QString> hoveredBlock;
  bool focusInEditor = false;
  bool pointerInsideEditor = false;
  std::optional<QString> caretBlock;
};
std::optional<QString> controlBlock(const Candidates& candidates);

struct Frames {
  QRectF insert;
  QRectF handle;
  bool insertShown = true;
};
// For a block's first line (document coordinates) and the column's left
// edge.
Frames frames(double writingLeft, const QRectF& firstLine);

// The one item a block drag carries: the handle's block id under the
// reorder type, nothing else.
QMimeData* dragData(const QString& handleBlockID);
// The drag image's label: the handle's block alone, or the count.
QString dragLabel(const Block& handleBlock, std::size_t draggedCount);
// 260 by 40 points: the label in a rounded plate.
QImage dragImage(const QString& label, bool dark, qreal pixelRatio);

} // namespace GutterRules

class GutterControls {
public:
  explicit GutterControls(EditorControls& controls) : controls_(controls) {}

  // Chooses the control block and places the buttons (and the task
  // controls after them).
  void update();
  // What a drag of the handle would carry now: none when block controls
  // may not edit or the control block is not shown.
  struct DragPayload {
    QString handleBlockID;
    // With the selection it belongs to and everything nested, in order.
    std::vector<QString> dragged;
    QString label;
  };
  std::optional<DragPayload> blockDragPayload() const;
  // The handle was dragged: a block drag of the control block starts.
  void beginBlockDrag();

  EditorControlButton* insertButton() const { return insert_; }
  EditorControlButton* handleButton() const { return handle_; }
  const std::optional<QString>& controlBlockID() const { return controlBlock_; }
  // The table handle drags its table: it names the block first.
  void setControlBlockID(const std::optional<QString>& id) { controlBlock_ = id; }

private:
  void configure();
  void openPalette(bool insertPage);

  EditorControls& controls_;
  QPointer<EditorControlButton> insert_;
  QPointer<EditorControlButton> handle_;
  std::optional<QString> controlBlock_;
  // Where the handle was last said to be (logged for tests of the program).
  std::pair<QString, QPoint> lastSaid_;
};

} // namespace velmora

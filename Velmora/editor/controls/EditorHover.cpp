/*
 * Turns pointer and window-activation events on the editor's viewport into hover state and a
 * cursor. Pointer moves without a pressed button are handled at once from the event's own
 * position; other causes go through a refresh on the next turn, which reads the window's pointer
 * again. Both paths check that the editor is live and that the viewport owns the pointer, convert
 * to document coordinates, then update the pointer-inside flag, the hovered block and the overlay
 * buttons. The first two are kept in EditorControls, so its other controls see the same state.
 */
#include "Velmora/editor/controls/EditorHover.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/WindowPointer.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/OverlayGeometry.h"
#include "Velmora/editor/controls/TaskControls.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/input/EditorInput.h"

#include "core/foundation/NextTurn.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace velmora {

namespace {

constexpr double kZoneAbove = 1;
constexpr double kZoneBelow = 3;
constexpr double kGutterReach = 46;
constexpr double kTodoReach = 36;

// The document position of the character under a point (document
// coordinates), or -1 off the text. Only the lines of the block under the
// point are looked at: the layout's own hit test walks every paragraph
// before it, which on a long thought costs milliseconds per pointer move.
int characterAt(const BlockTextView& view, QPointF point) {
  // A view without an owner, or a point outside every block, counts as off the text.
  BlockEditorCoordinator* editor = view.owner();
  const std::optional<QString> id = view.blockAt(point);
  const std::optional<TextRange> range = editor && id ? editor->range(*id) : std::nullopt;
  if (!range) return -1;
  const QTextDocument& document = *view.document();
  const int from = view.editorText().documentPosition(range->location);
  const int to = view.editorText().documentPosition(range->end());
  // One editor block may span several text blocks, so the walk goes on until a text block starts
  // past the range's end.
  for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    const QPointF local = point - layoutOrigin(document, block);
    for (int index = 0; index < layout->lineCount(); ++index) {
      const QTextLine line = layout->lineAt(index);
      // The natural rectangle covers only the laid-out text, so the blank space after a short line
      // is no hit. The cursor is taken on the character under x, not at the nearest gap, and
      // counts from the start of the text block, hence the added position.
      if (line.naturalTextRect().contains(local))
        return block.position() + line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    }
  }
  return -1;
}

} // namespace

namespace HoverRules {

// A binary search skips the zones that end at or above the point, then a short forward walk picks
// the first block that qualifies. With frames 0 to 20 and 20 to 40, y = 22 gives the first block,
// whose zone runs up to 23, and y = 23 gives the second.
std::optional<QString> hoveredBlock(QPointF point, std::span<const Block> shown, const FrameOf& frame,
                                    double columnLeft, double columnRight, double boundsWidth) {
  if (point.x() < 0 || point.x() > boundsWidth) return std::nullopt;
  if (point.x() < std::max(columnLeft - kGutterReach, 0.0) || point.x() > columnRight + kTodoReach) return std::nullopt;
  const bool beyondColumn = point.x() > columnRight;
  const double y = point.y();
  // The first block whose zone ends below the point: zones stand in
  // document order, so a binary search finds it.
  std::size_t low = 0;
  std::size_t high = shown.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const std::optional<QRectF> found = frame(shown[middle].id);
    if (!found || found->bottom() + kZoneBelow <= y)
      low = middle + 1;
    else
      high = middle;
  }
  for (std::size_t index = low; index < shown.size(); ++index) {
    const std::optional<QRectF> found = frame(shown[index].id);
    if (!found) continue;
    if (found->top() - kZoneAbove > y) break;
    // Right of the column other kinds are passed over rather than ending the walk. With a
    // paragraph at 0 to 20 and a to-do at 20 to 40, y = 21 gives the paragraph inside the column
    // but the to-do beyond it.
    if (beyondColumn && shown[index].kind != BlockKind::todo) continue;
    if (y >= found->top() - kZoneAbove && y < found->bottom() + kZoneBelow) return shown[index].id;
  }
  return std::nullopt;
}

} // namespace HoverRules

// The widget's visible region rules out clipped parts, and the window's topmost child at the point
// rules out covered ones. A child of the widget counts as the widget itself, so a button placed on
// the viewport does not end the editor's hover.
bool ownsPointer(const QWidget& widget, QPointF windowPoint) {
  if (!widget.isVisible()) return false;
  QWidget* window = widget.window();
  if (!window) return false;
  const QPoint inWindow = windowPoint.toPoint();
  if (!widget.visibleRegion().contains(widget.mapFrom(window, inWindow))) return false;
  const QWidget* hit = window->childAt(inWindow);
  return hit && (hit == &widget || widget.isAncestorOf(hit));
}

// The view must already be attached, since its viewport is used here. Without mouse tracking Qt
// sends moves only while a button is pressed, and the event filter ignores those, so hover would
// not follow the pointer.
EditorHover::EditorHover(EditorControls& controls) : controls_(controls) {
  viewportFilter_.install(*this, *controls.view()->viewport());
  viewportFilter_.removeWhen(controls.view(), &BlockTextView::tearingDown);
  controls.view()->viewport()->setMouseTracking(true);
}

bool EditorHover::live() const {
  const BlockTextView* view = controls_.view();
  return view && view->window() && view->window()->isActiveWindow() && !view->accessibilityObscured();
}

std::optional<QString> EditorHover::blockID(QPointF point) const {
  const BlockTextView* view = controls_.view();
  const BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
  if (!editor) return std::nullopt;
  if (std::optional<QString> task = controls_.tasks().taskControlBlockID(point)) return task;
  const OverlayGeometry geometry(*view);
  if (point.y() < 0 || point.y() > view->document()->documentLayout()->documentSize().height()) return std::nullopt;
  return HoverRules::hoveredBlock(
      point, editor->projectedBlocks(), [&](const QString& id) { return geometry.blockFrame(id); },
      geometry.writingLeft(), geometry.writingRight(), geometry.pageWidth());
}

// Text is tested before the buttons, so a link or date chip wins over a button at the same point.
// An empty result leaves the choice to the callers, which set the text cursor.
std::optional<QCursor> EditorHover::controlCursor(QPointF point) const {
  BlockTextView* view = controls_.view();
  if (!view) return std::nullopt;
  const OverlayGeometry geometry(*view);
  // Date chips and links are pressed like buttons: the pointing hand.
  if (const int position = characterAt(*view, point); position >= 0) {
    const qsizetype at = view->editorText().textPosition(position);
    if (EditorDates::mention(*view, at) || view->input().pointer().linkRange(at))
      return QCursor(Qt::PointingHandCursor);
  }
  std::optional<QCursor> found;
  // The visit cannot be stopped early, so the check on `found` keeps the first matching button in
  // the fixed order. A button's geometry is relative to its parent and is read here as viewport
  // coordinates.
  controls_.forEachOverlayButton([&](EditorControlButton& button) {
    if (!found && !button.isHidden() && button.parentWidget() &&
        geometry.toDocument(QRectF(button.geometry())).contains(point))
      found = button.pointer();
  });
  if (found) return found;
  if (point.x() < geometry.writingLeft() || point.x() > geometry.writingRight()) return QCursor(Qt::ArrowCursor);
  return std::nullopt;
}

// Takes effect at once but does not cancel a pending refresh, which may set hover again if the
// pointer is still over the editor.
void EditorHover::clearHover() {
  controls_.setPointerInsideEditor(false);
  controls_.setHoveredBlock(std::nullopt);
  updateControlHover(std::nullopt);
}

void EditorHover::refreshBlockHover() {
  if (!live()) {
    clearHover();
    return;
  }
  if (pending_) return;
  pending_ = true;
  onNextTurn(this, [this] {
    // Reset before anything else, so that every early return, and any request made during the
    // update, leaves room for another refresh.
    pending_ = false;
    BlockTextView* view = controls_.view();
    // Checked again because the view or the window's active state may have changed since the
    // request.
    if (!view || !live()) {
      clearHover();
      return;
    }
    const std::optional<QPointF> inWindow = WindowPointer::of(view)->position();
    QWidget* viewport = view->viewport();
    const bool owned = inWindow && ownsPointer(*viewport, *inWindow);
    // Stays empty when the viewport does not own the pointer; the calls below then clear the
    // hovered block and every button's hover.
    std::optional<QPointF> point;
    if (owned)
      point = OverlayGeometry(*view).toDocument(QPointF(viewport->mapFrom(view->window(), inWindow->toPoint())));
    controls_.setPointerInsideEditor(owned);
    controls_.setHoveredBlock(point ? blockID(*point) : std::nullopt);
    updateControlHover(point);
  });
}

void EditorHover::updateControlHover(std::optional<QPointF> point) {
  BlockTextView* view = controls_.view();
  if (!view) return;
  controls_.pointerMovedOverControls(point);
  const OverlayGeometry geometry(*view);
  // Every button is told, not just the one under the pointer, so the one just left drops its
  // hover. Each gets the point in its own coordinates, which requires it to be a descendant of the
  // viewport.
  controls_.forEachOverlayButton([&](EditorControlButton& button) {
    std::optional<QPointF> local;
    if (point) local = QPointF(button.mapFrom(view->viewport(), geometry.toViewport(*point).toPoint()));
    button.updateHover(local);
  });
}

void EditorHover::invalidateCursor() {
  BlockTextView* view = controls_.view();
  if (!view || !view->window()) return;
  const std::optional<QPointF> inWindow = WindowPointer::of(view)->position();
  QWidget* viewport = view->viewport();
  // With the pointer elsewhere the cursor is left as it was.
  if (!inWindow || !ownsPointer(*viewport, *inWindow)) return;
  const QPointF point =
      OverlayGeometry(*view).toDocument(QPointF(viewport->mapFrom(view->window(), inWindow->toPoint())));
  viewport->setCursor(controlCursor(point).value_or(QCursor(Qt::IBeamCursor)));
}

// True makes the event filter swallow the move, so the view's own handling cannot replace the
// cursor set here. In the text column the result is false and the move goes on to the view.
bool EditorHover::pointerMoved(QPointF viewportPoint, QPointF windowPoint) {
  BlockTextView* view = controls_.view();
  if (!view) return false;
  if (!ownsPointer(*view->viewport(), windowPoint)) {
    clearHover();
    return true;
  }
  const QPointF point = OverlayGeometry(*view).toDocument(viewportPoint);
  controls_.setPointerInsideEditor(true);
  controls_.setHoveredBlock(blockID(point));
  updateControlHover(point);
  if (const std::optional<QCursor> cursor = controlCursor(point)) {
    view->viewport()->setCursor(*cursor);
    return true;
  }
  view->viewport()->setCursor(Qt::IBeamCursor);
  return false;
}

bool EditorHover::eventFilter(QObject* watched, QEvent* event) {
  BlockTextView* view = controls_.view();
  if (!view || watched != view->viewport()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::MouseMove: {
    auto* move = static_cast<QMouseEvent*>(event);
    // A drag selecting text is the platform's.
    if (move->buttons() != Qt::NoButton) break;
    // Also guarantees that the view has a window, which the mapping below needs.
    if (!live()) {
      clearHover();
      break;
    }
    const QPointF inWindow = view->viewport()->mapTo(view->window(), move->position());
    WindowPointer::of(view);
    return pointerMoved(move->position(), inWindow);
  }
  case QEvent::Enter: refreshBlockHover(); break;
  case QEvent::Leave: clearHover(); break;
  case QEvent::ActivationChange:
  case QEvent::WindowActivate:
  case QEvent::WindowDeactivate: refreshBlockHover(); break;
  default: break;
  }
  return QObject::eventFilter(watched, event);
}

} // namespace velmora

/*
 * Puts a panel inside a window as a child widget, either next to an anchor or as a sheet over a
 * shade. Each factory sets the member that marks the kind (beside_ or layer_) before it places and
 * shows the panel, because place() and the event filter choose their path by those members. A
 * sheet is placed again when the window or the panel changes size; for a pop-up the filter watches
 * for presses outside it.
 */
#include "Velmora/tasks/views/compose/TaskOverlay.h"

#include "Velmora/controls/PopoverAnchor.h"
#include "Velmora/controls/look/FloatingShadow.h"
#include "Velmora/controls/look/PopupPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace {

// Behind a sheet: a faint shade over the window that keeps the pointer off
// the page while the sheet is up.
class SheetLayer final : public QWidget {
public:
  explicit SheetLayer(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("task-sheet-layer"));
    setAttribute(Qt::WA_NoMousePropagation);
    setGeometry(window->rect());
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 20));
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
  void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

} // namespace

TaskOverlay::TaskOverlay(QWidget* panel, QWidget* window) : QObject(panel), panel_(panel), window_(window) {
  // setParent also hides the panel, so both factories have to show it afterwards.
  panel->setParent(window);
  window->installEventFilter(this);
  panel->installEventFilter(this);
}

TaskOverlay::~TaskOverlay() {
  if (qApp) qApp->removeEventFilter(this);
  // The layer is a child of the window, not of the panel, so it would outlive the sheet if it were
  // not deleted here.
  if (layer_) layer_->deleteLater();
}

TaskOverlay* TaskOverlay::beside(QWidget* panel, QWidget* anchor, QRect anchorRect) {
  QWidget* window = anchor ? anchor->window() : nullptr;
  if (!window || window == anchor) return nullptr;
  auto* overlay = new TaskOverlay(panel, window);
  overlay->beside_ = new PopoverAnchor(*panel, *anchor, anchorRect, kGap);
  liftOffPage(*panel);
  // A press goes to the child under the pointer, so a filter on the window alone would miss most
  // of them.
  qApp->installEventFilter(overlay);
  panel->adjustSize();
  overlay->place();
  panel->show();
  panel->raise();
  return overlay;
}

TaskOverlay* TaskOverlay::sheet(QWidget* panel, QWidget* over) {
  QWidget* window = over ? over->window() : nullptr;
  if (!window) return nullptr;
  auto* overlay = new TaskOverlay(panel, window);
  overlay->over_ = over;
  overlay->layer_ = new SheetLayer(window);
  overlay->layer_->show();
  overlay->layer_->raise();
  panel->adjustSize();
  overlay->place();
  panel->show();
  panel->raise();
  return overlay;
}

std::optional<bool> TaskOverlay::opensAbove() const {
  return beside_ ? beside_->standsAbove() : std::nullopt;
}

QRect TaskOverlay::area() const {
  if (!window_) return {};
  return PopupPlacement::bounds(*window_);
}

void TaskOverlay::place() {
  if (!panel_ || !window_ || placing_) return;
  if (beside_) {
    beside_->place();
    return;
  }
  // Setting the geometry below can send resize events back through eventFilter; the flag stops
  // them from starting place() again midway.
  placing_ = true;
  const QRect room = area();
  const QSize size = PopoverAnchor::wantedSize(*panel_, room);
  layer_->setGeometry(window_->rect());
  const QRect over = over_ ? QRect(over_->mapTo(window_, QPoint(0, 0)), over_->size()) : window_->rect();
  // right() + 1 is the edge just past the room: for a room from 8 with width 984 it is 992, so a
  // sheet 400 wide goes no further right than x = 592. When the sheet is wider than the room, the
  // inner max keeps the upper limit from falling below the lower one, which std::clamp requires.
  const int x = std::clamp(over.center().x() - size.width() / 2, room.left(),
                           std::max(room.left(), room.right() + 1 - size.width()));
  const int y = std::clamp(over.top() + kSheetTop, room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
  const QRect frame(QPoint(x, y), size);
  if (panel_->geometry() != frame) panel_->setGeometry(frame);
  placing_ = false;
}

bool TaskOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (!panel_) return false;
  // A pop-up beside its anchor is placed by its PopoverAnchor.
  if (layer_ && (watched == window_ || watched == panel_) &&
      (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    place();
    return false;
  }
  if (layer_ || event->type() != QEvent::MouseButtonPress) return false;
  // A press anywhere else in the window closes a pop-up beside its anchor.
  // The window itself sees only presses that a child passed on, the
  // panel's among them.
  auto* widget = qobject_cast<QWidget*>(watched);
  // Presses in other windows are left out, so using a separate dialog does not close the pop-up.
  if (widget && widget != window_ && widget->window() == window_ && widget != panel_ && !panel_->isAncestorOf(widget) &&
      outsidePress)
    outsidePress();
  return false;
}

} // namespace velmora

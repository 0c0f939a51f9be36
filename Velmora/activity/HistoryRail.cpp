/*
 * Keeps a scrollable strip of slot widgets filled around the current offset and reports where it
 * stands. A new layout, a request, a resize and a scroll all end in fillViewport(), which reuses,
 * makes and retires widgets, and in scheduleSync(), which defers one report to the next turn. A
 * request waits in `pending_` until the viewport has a width. Presses on slots and on the content
 * come through an event filter and become panning; keys go out through the callbacks.
 */
#include "Velmora/activity/HistoryRail.h"

#include "core/foundation/NextTurn.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

namespace {

// A slot widget may be going while one of its buttons is still handling the
// click that made the rail change: it leaves the rail at once and is deleted
// when control is back in the event loop.
void retireRailSlot(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

} // namespace

HistoryRail::HistoryRail(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("history-rail"));
  setAccessibleName(QStringLiteral("History by day. Earlier days on the left, later days on the right."));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setFocusPolicy(Qt::StrongFocus);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("history-rail-content"));
  content_->installEventFilter(this);
  content_->setAutoFillBackground(false);
  setWidget(content_);
  viewport()->setAutoFillBackground(false);
}

HistoryRail::~HistoryRail() = default;

double HistoryRail::slotHeight() const {
  return HistoryRailLayout::slotHeight(viewport()->height());
}

// No widget survives a new layout, even for a slot with the same start, because fillViewport()
// would otherwise reuse it with its old content. The content is resized before the request is
// applied, since the largest offset comes from its width.
void HistoryRail::setLayout(HistoryRailLayout layout) {
  layout_ = std::move(layout);
  retireSlots(std::exchange(shown_, {}));
  builtHeight_ = -1;
  content_->resize(int(std::ceil(layout_.contentWidth)), std::max(viewport()->height(), 1));
  applyPending();
  fillViewport();
  scheduleSync();
}

void HistoryRail::request(const QUuid& id, double offset) {
  if (appliedRequest_ == id) return;
  pending_ = {id, offset};
  applyPending();
}

void HistoryRail::applyPending() {
  if (!pending_ || layout_.contentWidth <= 0 || viewport()->width() <= 0) return;
  const auto [id, offset] = *pending_;
  // Cleared before the bar moves: setValue() can come back through scrollContentsBy() into a fill,
  // which must find the request settled.
  pending_.reset();
  appliedRequest_ = id;
  // Forgetting the last sample makes sync() report even when the request lands on the offset
  // already shown.
  reported_.reset();
  const double maximum = std::max(0.0, double(content_->width()) - viewport()->width());
  // The bar clamps a value to its range, so the range must match the new content width first.
  // Content 2000 wide in a viewport of 800 gives 0 to 1200, and a requested 1500 becomes 1200.
  horizontalScrollBar()->setRange(0, int(maximum));
  horizontalScrollBar()->setValue(int(std::lround(std::clamp(offset, 0.0, maximum))));
  fillViewport();
  scheduleSync();
}

void HistoryRail::fillViewport() {
  const double height = slotHeight();
  // Widgets are made for one height, so a change of height rebuilds them all.
  if (height != builtHeight_) {
    retireSlots(std::exchange(shown_, {}));
    builtHeight_ = height;
  }
  // The viewport is widened by 272 on both sides: at offset 1000 and width 800, slots touching 728
  // to 2072 are kept.
  const double left = horizontalScrollBar()->value() - HistoryRailLayout::kColumnWidth - HistoryRailLayout::kSpacing;
  const double right = horizontalScrollBar()->value() + viewport()->width() + HistoryRailLayout::kColumnWidth +
                       HistoryRailLayout::kSpacing;
  std::map<double, QWidget*> keep;
  for (std::size_t i = 0; i < layout_.slots.size(); ++i) {
    const HistoryRailSlot& slot = layout_.slots[i];
    const double width = slot.end ? HistoryRailLayout::kGapWidth : HistoryRailLayout::kColumnWidth;
    const double x = layout_.rightEdges[i] - width;
    if (layout_.rightEdges[i] < left || x > right) continue;
    QWidget* widget = nullptr;
    if (const auto found = shown_.find(slot.start.seconds); found != shown_.end()) {
      widget = found->second;
      // Taking reused widgets out of `shown_` leaves there just those that went out of range,
      // which the last line retires.
      shown_.erase(found);
    } else if (makeSlot) {
      widget = makeSlot(slot, height, content_);
      // A slot without a widget is not remembered, so the next fill asks for it again.
      if (!widget) continue;
      widget->setGeometry(int(x), 0, int(width), int(height));
      widget->installEventFilter(this);
      widget->show();
    }
    if (widget) keep[slot.start.seconds] = widget;
  }
  retireSlots(std::exchange(shown_, std::move(keep)));
}

// Hiding a slot that has the keyboard moves it to the next slot, which the
// rail scrolls into view and fills itself again for: `shown_` is already
// what it should be when the slots go.
void HistoryRail::retireSlots(std::map<double, QWidget*> retiring) {
  for (auto& [start, widget] : retiring) retireRailSlot(widget);
}

void HistoryRail::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The scroll area does not size the content itself, so its height has to follow the viewport
  // here.
  content_->resize(int(std::ceil(layout_.contentWidth)), std::max(viewport()->height(), 1));
  applyPending();
  fillViewport();
  scheduleSync();
}

void HistoryRail::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  fillViewport();
  scheduleSync();
}

void HistoryRail::scheduleSync() {
  // However many moves happen within a turn, one sync is queued, and it reads the position when it
  // runs.
  if (queued_) return;
  queued_ = true;
  onNextTurn(this, [this] { sync(); });
}

void HistoryRail::sync() {
  queued_ = false;
  if (content_->width() <= 0 || viewport()->width() <= 0) return;
  Sample sample;
  sample.x = horizontalScrollBar()->value();
  sample.width = viewport()->width();
  sample.maximum = std::max(0.0, double(content_->width()) - sample.width);
  if (reported_ == sample) return;
  reported_ = sample;
  // At the newest end the offset may fall a fraction short of the maximum: a maximum of 1200
  // counts from 1199 on.
  if (changed) changed(sample.x, sample.width, sample.x >= sample.maximum - 1);
}

void HistoryRail::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Left:
    if (moveDay) moveDay(-1);
    return event->accept();
  case Qt::Key_Right:
    if (moveDay) moveDay(1);
    return event->accept();
  case Qt::Key_Up:
    if (selectRow) selectRow(-1);
    return event->accept();
  case Qt::Key_Down:
    if (selectRow) selectRow(1);
    return event->accept();
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (openSelected) openSelected();
    return event->accept();
  default: QScrollArea::keyPressEvent(event);
  }
}

bool HistoryRail::eventFilter(QObject* watched, QEvent* event) {
  // Presses that reach a column, a gap or the content itself (not one of
  // their buttons) pan the rail like paper.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  // Direct children of the content are the slots; anything deeper inside a slot is left alone.
  const bool ours = widget == content_ || widget->parentWidget() == content_;
  if (!ours) return false;
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    drag_.reset();
    if (mouse->button() != Qt::LeftButton || (mouse->modifiers() & Qt::ControlModifier)) return false;
    // Content that fits has nowhere to pan, so the press goes on to the widget.
    if (content_->width() <= viewport()->width()) return false;
    drag_ = Drag{mouse->globalPosition().toPoint(), horizontalScrollBar()->value(), false};
    setFocus(Qt::MouseFocusReason);
    return true;
  }
  case QEvent::MouseMove: {
    if (!drag_) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int dx = mouse->globalPosition().toPoint().x() - drag_->start.x();
    // Once past the threshold, `moved` stays set, so dragging back near the start still pans.
    // Pressed at 500 with the bar at 300, a move to 480 gives dx -20 and offset 320.
    if (!drag_->moved && std::abs(dx) < 5) return true;
    drag_->moved = true;
    horizontalScrollBar()->setValue(drag_->origin - dx);
    return true;
  }
  case QEvent::MouseButtonRelease:
    if (!drag_) return false;
    drag_.reset();
    return true;
  default: return false;
  }
}

} // namespace velmora

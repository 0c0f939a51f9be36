/*
 * A self-painted button that shows an icon, a title or a checklist glyph and works out hover from
 * the pointer position, window activity and what is stacked above it. State changes lead to
 * updateHoverAppearance, which keeps the highlight in fill_ and border_ for paintEvent to use.
 * With beginBlockDrag set, a left press opens a gesture instead of Qt's own press handling; the
 * move, release and key handlers share it through tracking_, and endGesture closes it before it
 * becomes a click or a drag, or is cancelled.
 */
#include "Velmora/controls/look/EditorControlButton.h"

#include "Velmora/controls/look/ChecklistGlyph.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/WindowActivation.h"
#include "Velmora/controls/look/WindowPointer.h"

#include "core/foundation/NextTurn.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace velmora {

namespace {

constexpr double kCornerRadius = 8;
constexpr double kDragDistance = 4;

QColor labelAt(Appearance appearance, double alpha) {
  QColor colour = primaryLabelColor(appearance);
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

} // namespace

EditorControlButton::EditorControlButton(QWidget* parent) : QAbstractButton(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  applyCursor();
  // A change of the state or of the pressed look repaints the highlight.
  connect(this, &QAbstractButton::toggled, this, [this] {
    updateHoverAppearance();
    update();
  });
  connect(this, &QAbstractButton::pressed, this, [this] { updateHoverAppearance(); });
  connect(this, &QAbstractButton::released, this, [this] { updateHoverAppearance(); });
  updateHoverAppearance();
}

EditorControlButton::~EditorControlButton() {
  // tracking_ is true exactly while the application-wide filter is installed, so it tells whether
  // there is one to remove.
  if (tracking_) qApp->removeEventFilter(this);
}

const QImage& EditorControlButton::gripImage() {
  // Built on the first call and shared by all later ones.
  static const QImage grip = [] {
    // Drawn at twice the size for sharp dots; black, to be tinted.
    QImage image(18, 26, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Two columns of three dots in an image of 9 by 13 units; the last dot spans 5 to 7 across and
    // 10 to 12 down.
    for (const double x : {1.0, 5.0})
      for (const double y : {2.0, 6.0, 10.0}) painter.drawEllipse(QRectF(x, y, 2, 2));
    return image;
  }();
  return grip;
}

// Names a second window whose activation makes the button live just as its own window's does. The
// filter leaves the old window before the new one is taken; null leaves only the button's own
// window.
void EditorControlButton::setInteractionOwnerWindow(QWidget* window) {
  if (owner_) owner_->removeEventFilter(this);
  owner_ = window ? window->window() : nullptr;
  // The same window twice only refreshes once a turn.
  if (owner_) owner_->installEventFilter(this);
  refreshHover();
}

void EditorControlButton::setPointer(const QCursor& cursor) {
  pointer_ = cursor;
  applyCursor();
}

void EditorControlButton::applyCursor() {
  setCursor(isEnabled() ? pointer_ : QCursor(Qt::ArrowCursor));
}

void EditorControlButton::setChecklistSize(double size) {
  checklistSize_ = size;
  update();
}

void EditorControlButton::setDrawsChecklist(bool draws) {
  drawsChecklist_ = draws;
  update();
}

void EditorControlButton::setShowsSelection(bool shows) {
  showsSelection_ = shows;
  updateHoverAppearance();
}

// The checklist glyph reads mixed_ as well, and a change there may leave the highlight colours as
// they were, so the repaint is asked for explicitly.
void EditorControlButton::setMixed(bool mixed) {
  mixed_ = mixed;
  updateHoverAppearance();
  update();
}

void EditorControlButton::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  updateHoverAppearance();
}

void EditorControlButton::setIncreasedContrast(bool on) {
  increasedContrast_ = on;
  updateHoverAppearance();
}

void EditorControlButton::setContentTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void EditorControlButton::setTitleAlignment(Qt::Alignment alignment) {
  titleAlignment_ = alignment;
  update();
}

bool EditorControlButton::controlWindowIsActive() const {
  if (window() && window()->isActiveWindow()) return true;
  return owner_ && owner_->isActiveWindow();
}

bool EditorControlButton::eligible() const {
  return controlWindowIsActive() && isVisible() && isEnabled();
}

void EditorControlButton::setHovered(bool hovered) {
  // Without this return, every pointer move over the button would repaint it and call hoverChanged
  // again.
  if (hovered == hovered_) return;
  hovered_ = hovered;
  updateHoverAppearance();
  update();
  if (hoverChanged) hoverChanged(hovered_);
}

// Loses hover at once when the button cannot have it, but gains it only on the next turn.
// hoverRefreshPending_ folds several requests made in one turn into a single look at the pointer.
void EditorControlButton::refreshHover() {
  if (!eligible()) {
    setHovered(false);
    return;
  }
  if (hoverRefreshPending_) return;
  hoverRefreshPending_ = true;
  onNextTurn(this, [this] {
    hoverRefreshPending_ = false;
    if (!window()) {
      updateHover(std::nullopt);
      return;
    }
    const std::optional<QPointF> inWindow = WindowPointer::of(this)->position();
    updateHover(inWindow ? std::optional(mapFrom(window(), *inWindow)) : std::nullopt);
  });
}

void EditorControlButton::updateHover(std::optional<QPointF> point) {
  bool over = false;
  // Eligibility is asked again because the button may have been disabled or hidden, or its window
  // deactivated, since refreshHover checked it. The point is in the button's own coordinates; none
  // means no hover.
  if (eligible() && point && rect().contains(point->toPoint())) {
    // Over the button itself, not over a view stacked above it.
    const QWidget* hit = window()->childAt(mapTo(window(), *point).toPoint());
    over = hit && (hit == this || isAncestorOf(hit));
  }
  setHovered(over);
}

void EditorControlButton::updateHoverAppearance() {
  const bool active = controlWindowIsActive();
  QColor fill(Qt::transparent);
  QColor border(Qt::transparent);
  // With showsSelection_ a checked or mixed button keeps a fill without the pointer: 0.09 in an
  // active window, 0.055 in an inactive one. Without it the checked state adds nothing to the
  // highlight, which then needs a live button that is hovered or down.
  if (showsSelection_ || (isEnabled() && active && (hovered_ || isDown()))) {
    const bool selected = showsSelection_ && (isChecked() || mixed_);
    ControlVisualState state;
    state.emphasis = ControlEmphasis::quiet;
    state.selected = selected;
    state.hovered = hovered_;
    state.pressed = isDown();
    state.enabled = isEnabled();
    state.windowActive = active;
    state.increasedContrast = increasedContrast_;
    fill = labelAt(appearance_, state.fillOpacity());
    border = labelAt(appearance_, selected && isEnabled() && increasedContrast_ ? 0.38 : 0);
  }
  // This runs on many events that change nothing visible; comparing first avoids a repaint for
  // each.
  if (fill == fill_ && border == border_) return;
  fill_ = fill;
  border_ = border;
  update();
}

void EditorControlButton::windowFocusChanged() {
  refreshHover();
  updateHoverAppearance();
  // The checklist glyph also depends on the window's activity, which the comparison of fill and
  // border does not notice.
  update();
}

bool EditorControlButton::event(QEvent* event) {
  switch (event->type()) {
  case QEvent::Show:
  case QEvent::Hide:
  case QEvent::ParentChange: {
    const bool handled = QAbstractButton::event(event);
    // The window starts noting the pointer before hover is asked of it.
    if (event->type() == QEvent::Show) WindowPointer::of(this);
    refreshHover();
    updateHoverAppearance();
    return handled;
  }
  default:
    // This catches the activation of the button's own window; that of the owner arrives through
    // eventFilter.
    if (windowActivationChanged(*event)) windowFocusChanged();
    return QAbstractButton::event(event);
  }
}

void EditorControlButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    applyCursor();
    refreshHover();
    updateHoverAppearance();
  }
}

bool EditorControlButton::eventFilter(QObject* watched, QEvent* event) {
  // During a gesture the filter sits on the application, so keys are caught whichever widget has
  // the focus. Accepting ShortcutOverride keeps a key from firing a shortcut and lets it arrive as
  // a KeyPress, which is where Escape is handled.
  if (tracking_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
    // Keys belong to the gesture while it lasts: Escape ends it, any other
    // key is swallowed.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) endGesture(false);
    event->accept();
    return true;
  }
  // While a gesture runs, the owner's events can pass here twice, through the application's filter
  // and its own; the second pass only refreshes again.
  if (watched == owner_ && windowActivationChanged(*event)) windowFocusChanged();
  return QAbstractButton::eventFilter(watched, event);
}

void EditorControlButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  updateHover(event->position());
}

void EditorControlButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setHovered(false);
}

void EditorControlButton::mouseMoveEvent(QMouseEvent* event) {
  if (tracking_) {
    const QPointF moved = event->scenePosition() - pressPoint_;
    // The distance is measured in a straight line: 3 across and 2 down is about 3.6 and still a
    // press, while 3 and 3 is about 4.2 and starts the drag.
    if (std::hypot(moved.x(), moved.y()) >= kDragDistance) {
      // The gesture is closed first, so beginBlockDrag runs with the key filter gone and the
      // button no longer down.
      endGesture(false);
      if (beginBlockDrag) beginBlockDrag(*event);
    }
    event->accept();
    return;
  }
  QAbstractButton::mouseMoveEvent(event);
  updateHover(event->position());
}

void EditorControlButton::mousePressEvent(QMouseEvent* event) {
  // Drops a mark left by a cancelled gesture whose release never arrived, which would otherwise
  // swallow the release of this press.
  swallowRelease_ = false;
  // Qt delivers no mouse event to a disabled widget; the check keeps a
  // directly sent one from acting all the same.
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  if (event->button() == Qt::RightButton && contextAction) {
    contextAction();
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && beginBlockDrag && window()) {
    tracking_ = true;
    pressPoint_ = event->scenePosition();
    // setDown emits no pressed signal, so the highlight connected to that signal has to be updated
    // by hand below.
    setDown(true);
    qApp->installEventFilter(this);
    updateHoverAppearance();
    event->accept();
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void EditorControlButton::mouseReleaseEvent(QMouseEvent* event) {
  if (tracking_) {
    const bool inside = rect().contains(event->position().toPoint());
    endGesture(true);
    // The base class never saw the press, so click() does the toggling and emits the signals. A
    // release outside the button ends the gesture without a click.
    if (inside) click();
    event->accept();
    return;
  }
  // The release that belongs to a cancelled or dragged gesture must not reach the base class.
  // Taking the flag and clearing it in one step limits this to a single release.
  if (std::exchange(swallowRelease_, false)) {
    event->accept();
    return;
  }
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (pointerInteractionEnded) pointerInteractionEnded();
  refreshHover();
  updateHoverAppearance();
}

void EditorControlButton::endGesture(bool finished) {
  if (!tracking_) return;
  // Cleared before anything else, so a second call returns at the guard above. An unfinished
  // gesture still has a release to come, which swallowRelease_ marks for mouseReleaseEvent.
  tracking_ = false;
  swallowRelease_ = !finished;
  qApp->removeEventFilter(this);
  setDown(false);
  refreshHover();
  updateHoverAppearance();
}

void EditorControlButton::contextMenuEvent(QContextMenuEvent* event) {
  if (!contextAction) {
    QAbstractButton::contextMenuEvent(event);
    return;
  }
  // The right press already ran it; the menu key runs it here.
  if (event->reason() != QContextMenuEvent::Mouse) contextAction();
  event->accept();
}

void EditorControlButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1-pixel outline, centred on this rectangle, inside the widget.
  const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (fill_.alpha() > 0 || border_.alpha() > 0) {
    painter.setBrush(fill_.alpha() > 0 ? QBrush(fill_) : QBrush(Qt::NoBrush));
    painter.setPen(border_.alpha() > 0 ? QPen(border_, 1) : QPen(Qt::NoPen));
    painter.drawRoundedRect(bounds, kCornerRadius, kCornerRadius);
  }
  // The glyph takes the place of both icon and title; otherwise an icon wins over a title.
  if (drawsChecklist_) {
    drawChecklist(painter);
    return;
  }
  const double opacity = isEnabled() ? 1.0 : 0.38;
  if (!icon().isNull()) {
    const QSize side = iconSize();
    const QRect placed(QPoint(0, 0), side);
    painter.setOpacity(opacity);
    icon().paint(&painter, placed.translated(rect().center() - placed.center()));
    painter.setOpacity(1);
  } else if (!text().isEmpty()) {
    QColor ink = tint_.value_or(primaryLabelColor(appearance_));
    // The fading multiplies the ink's own alpha: the default label colour at 217 of 255 comes to
    // about 0.32 when disabled.
    ink.setAlphaF(static_cast<float>(ink.alphaF() * opacity));
    painter.setPen(ink);
    // Only a left-aligned title is inset by 8 and shortened with an ellipsis; any other alignment
    // draws the whole text.
    if (titleAlignment_ & Qt::AlignLeft) {
      const QRect inner = rect().adjusted(8, 0, -8, 0);
      painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(text(), Qt::ElideRight, inner.width()));
    } else {
      painter.drawText(rect(), static_cast<int>(titleAlignment_), text());
    }
  }
}

void EditorControlButton::drawChecklist(QPainter& painter) {
  const QPointF centre = QRectF(rect()).center();
  const QRectF box(centre.x() - checklistSize_ / 2, centre.y() - checklistSize_ / 2, checklistSize_, checklistSize_);
  ChecklistGlyph::Look look;
  // A mixed state is drawn as an empty box, even when the button is checked.
  look.checked = isChecked() && !mixed_;
  look.enabled = isEnabled();
  look.active = controlWindowIsActive();
  look.increasedContrast = increasedContrast_;
  look.appearance = appearance_;
  ChecklistGlyph::draw(painter, box, look);
  if (isEnabled() && controlWindowIsActive() && hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // Inset by 1, the 2-pixel ring stays within the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCornerRadius, kCornerRadius);
  }
}

} // namespace velmora

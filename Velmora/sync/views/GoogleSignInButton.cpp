/*
 * Draws a capsule-shaped sign-in button by hand and decides when it looks hovered, pressed or
 * focused. Enter, move and leave events go to pointerAt(), which records whether the pointer is
 * over the capsule; setHovering() holds the shade, and fillColor() turns it into paint. Shade and
 * focus ring both need interactive(), that is, an enabled button in the active window, so losing
 * either clears the shade. The widget is larger than the capsule by the ring's width on each side,
 * which leaves room to paint the ring.
 */
#include "Velmora/sync/views/GoogleSignInButton.h"
#include "Velmora/controls/look/WindowActivation.h"

#include <QEnterEvent>
#include <QHoverEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

// Kept outside the namespace, as Q_INIT_RESOURCE requires: it declares a function that must be
// found at global scope.
static void initialiseSyncViewResources() {
  Q_INIT_RESOURCE(SyncViews);
}

namespace velmora {

namespace {

constexpr int kMarkSide = 20;
constexpr int kSidePadding = 16;
constexpr int kMarkGap = 12;

QColor grey(double white) {
  return QColor::fromRgbF(white, white, white, 1.0);
}
const QColor kContent = QColor::fromRgbF(0.12, 0.12, 0.12, 1.0);

QPainterPath capsulePath(const QRectF& rect) {
  QPainterPath path;
  const double radius = rect.height() / 2;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

} // namespace

GoogleSignInButton::GoogleSignInButton(QWidget* parent) : QAbstractButton(parent) {
  initialiseSyncViewResources();
  setText(QStringLiteral("Continue with Google"));
  setAccessibleName(text());
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::ArrowCursor);
  QFont font = this->font();
  font.setPixelSize(13);
  font.setWeight(QFont::Medium);
  setFont(font);
  // Comes after the text and font, which sizeHint() measures; changing either later needs a new
  // fixed size.
  setFixedSize(sizeHint());
}

bool GoogleSignInButton::interactive() const {
  return isEnabled() && isActiveWindow();
}

QSize GoogleSignInButton::sizeHint() const {
  const int textWidth = fontMetrics().horizontalAdvance(text());
  // Text 130 wide gives 32 + 20 + 12 + 130 = 194, plus the ring on both sides.
  return {kRing * 2 + kSidePadding * 2 + kMarkSide + kMarkGap + textWidth, kRing * 2 + kHeight};
}

QColor GoogleSignInButton::fillColor() const {
  // Pressed is tested first, as a pressed button is usually hovered too.
  if (interactive() && isDown()) return grey(0.90);
  if (interactive() && hovering_) return grey(0.96);
  return Qt::white;
}

void GoogleSignInButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF shape = capsule();
  painter.setOpacity(isEnabled() ? 1.0 : 0.45);
  painter.fillPath(capsulePath(shape), fillColor());
  // The outline lies inside the capsule's edge.
  painter.setPen(QPen(grey(0.46), 1));
  painter.drawPath(capsulePath(shape.adjusted(0.5, 0.5, -0.5, -0.5)));

  QRectF mark(shape.left() + kSidePadding, shape.center().y() - kMarkSide / 2.0, kMarkSide, kMarkSide);
  QSvgRenderer artwork(QStringLiteral(":/sync/GoogleG.svg"));
  // If the artwork can't be loaded, its space stays blank and the text keeps its place.
  if (artwork.isValid()) artwork.render(&painter, mark);
  painter.setPen(kContent);
  painter.setFont(font());
  const QRectF words(mark.right() + kMarkGap, shape.top(), shape.right() - kSidePadding - mark.right() - kMarkGap,
                     shape.height());
  painter.drawText(words, Qt::AlignVCenter | Qt::AlignLeft, text());

  if (hasFocus() && interactive()) {
    painter.setOpacity(1.0);
    // Grown by the ring's width and stroked inside: its inner edge meets the capsule.
    QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    painter.setPen(QPen(accent, kRing));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = shape.adjusted(-kRing / 2.0, -kRing / 2.0, kRing / 2.0, kRing / 2.0);
    painter.drawPath(capsulePath(ring));
  }
}

// Presses on the ring's margin or in the corners outside the rounded ends do not count.
bool GoogleSignInButton::hitButton(const QPoint& position) const {
  return capsulePath(capsule()).contains(position);
}

void GoogleSignInButton::setHovering(bool hovering) {
  if (hovering_ == hovering) return;
  hovering_ = hovering;
  update();
}

void GoogleSignInButton::pointerAt(std::optional<QPoint> position) {
  const bool inside = position && capsule().contains(*position);
  // The shade changes only on crossing the edge: if the pointer entered while the window was
  // inactive, activating it brings no shade until the pointer leaves and returns.
  if (inside == pointerInCapsule_) return;
  pointerInCapsule_ = inside;
  setHovering(inside && interactive());
}

bool GoogleSignInButton::event(QEvent* event) {
  // The widget's edge lies a ring's width outside the capsule: the pointer
  // may enter the widget there and reach the capsule only by moving on.
  if (event->type() == QEvent::HoverMove) pointerAt(static_cast<QHoverEvent*>(event)->position().toPoint());
  if (windowActivationChanged(*event)) {
    if (!interactive()) setHovering(false);
    // Needed even when the shade did not change, because the pressed fill and focus ring depend on
    // the active window.
    update();
  }
  return QAbstractButton::event(event);
}

void GoogleSignInButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  pointerAt(event->position().toPoint());
}

void GoogleSignInButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  pointerAt(std::nullopt);
}

void GoogleSignInButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  // Not interactive any more: the shade goes, and comes back only when the
  // pointer next enters.
  if (event->type() == QEvent::EnabledChange && !interactive()) setHovering(false);
}

} // namespace velmora

/*
 * Draws a connection's title and detail lines as one clickable button whose height depends on its
 * width. The same line-breaking helpers serve both measuring and painting, so the reserved height
 * and the drawn text agree. Pointer, focus, press, selection and window state are gathered at
 * paint time and passed to surfaceLook, which decides the fill and focus ring. Hover is tracked
 * here and dropped when the button is disabled or its window goes inactive.
 */
#include "Velmora/canvas/views/ConnectionRowButton.h"

#include "Velmora/controls/ControlPointer.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/WindowActivation.h"
#include "Velmora/controls/look/WrappedLines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace {

QFont sized(const QFont& base, int pixels) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(QFont::Normal);
  return font;
}

} // namespace

// Tab focus alone means a click does not take the keyboard away from the field that has it. The
// height-for-width policy makes the row's layout ask heightForWidth once it knows the width.
ConnectionRowButton::ConnectionRowButton(QString title, std::optional<QString> source, bool writtenReference,
                                         Appearance appearance, QWidget* parent)
    : QAbstractButton(parent),
      title_(std::move(title)),
      source_(std::move(source)),
      writtenReference_(writtenReference),
      appearance_(appearance),
      titleFont_(sized(font(), 12)),
      detailFont_(sized(font(), 11)) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  applyControlPointer(this);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ConnectionRowButton::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

QStringList ConnectionRowButton::titleLinesAt(int width) const {
  // The padding comes off both sides, so a width of 200 leaves 188 for text. The floor of 1 keeps
  // the room positive when the button is narrower than its padding.
  return wrappedLines(title_, titleFont_, std::max(1, width - 2 * kHorizontalPadding), 2);
}

// Without a source or a written reference the list is empty, and the button is only as high as its
// title.
QStringList ConnectionRowButton::detailLinesAt(int width) const {
  QStringList lines;
  const QFontMetrics metrics(detailFont_);
  const int room = std::max(1, width - 2 * kHorizontalPadding);
  if (source_) lines << metrics.elidedText(QStringLiteral("In ") + *source_, Qt::ElideRight, room);
  if (writtenReference_) lines << metrics.elidedText(QStringLiteral("Linked in writing"), Qt::ElideRight, room);
  return lines;
}

QStringList ConnectionRowButton::titleLines() const {
  return titleLinesAt(width());
}

QStringList ConnectionRowButton::detailLines() const {
  return detailLinesAt(width());
}

int ConnectionRowButton::heightForWidth(int width) const {
  // An empty title still reserves one line, so the button does not collapse.
  const int titles = static_cast<int>(std::max<qsizetype>(1, titleLinesAt(width).size()));
  const int details = static_cast<int>(detailLinesAt(width).size());
  return 2 * kVerticalPadding + titles * QFontMetrics(titleFont_).height() +
         details * (kLineSpacing + QFontMetrics(detailFont_).height());
}

QSize ConnectionRowButton::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 200;
  return {width, heightForWidth(width)};
}

QSize ConnectionRowButton::minimumSizeHint() const {
  // Any width: the title wraps and the details shorten.
  return {2 * kHorizontalPadding + 24, heightForWidth(std::max(width(), 1))};
}

void ConnectionRowButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // A narrower button may wrap the title onto its second line.
  if (height() != heightForWidth(width())) updateGeometry();
}

void ConnectionRowButton::paintEvent(QPaintEvent*) {
  SurfaceInput input;
  input.selected = selected_;
  input.pressed = isDown();
  input.hovered = hovered_;
  input.enabled = isEnabled();
  input.windowActive = window() && window()->isActiveWindow();
  input.hasFocus = hasFocus();
  input.appearance = appearance_;
  const SurfaceLook look = surfaceLook(input);

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (look.fill.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }
  if (look.focusRing) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-wide pen straddles its path, so the path is pulled in by 1 to keep the ring inside the
    // button, and the radius drops from 10 to 9 to follow the fill's corner.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
  }
  const int left = kHorizontalPadding;
  const int room = std::max(1, width() - 2 * kHorizontalPadding);
  const int titleHeight = QFontMetrics(titleFont_).height();
  const int detailHeight = QFontMetrics(detailFont_).height();
  const int content = height() - 2 * kVerticalPadding;
  const QStringList titles = titleLines();
  const QStringList details = detailLines();
  const int shown =
      static_cast<int>(titles.size()) * titleHeight + static_cast<int>(details.size()) * (kLineSpacing + detailHeight);
  // Spare height is split evenly above and below the text: 50 of content room and 30 of text start
  // 10 further down. When the text is taller than the room, it starts at the top padding instead
  // of above it.
  int y = kVerticalPadding + std::max(0, (content - shown) / 2);
  painter.setPen(primaryLabelColor(appearance_));
  painter.setFont(titleFont_);
  for (const QString& line : titles) {
    painter.drawText(QRect(left, y, room, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += titleHeight;
  }
  painter.setPen(secondaryLabelColor(appearance_));
  painter.setFont(detailFont_);
  for (const QString& line : details) {
    y += kLineSpacing;
    painter.drawText(QRect(left, y, room, detailHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += detailHeight;
  }
}

void ConnectionRowButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ConnectionRowButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

bool ConnectionRowButton::event(QEvent* event) {
  // Window activation is noticed here, and enabling or disabling in changeEvent; both lead to
  // followLiveness.
  if (windowActivationChanged(*event)) followLiveness();
  return QAbstractButton::event(event);
}

void ConnectionRowButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) followLiveness();
  QAbstractButton::changeEvent(event);
}

void ConnectionRowButton::followLiveness() {
  // Hover ends when the window stops being active or the button is disabled.
  if (!isEnabled() || !(window() && window()->isActiveWindow())) hovered_ = false;
  // Repaints even if hover was already off, because the look also depends on the enabled and
  // active states. Once cleared, hover returns with the next enterEvent.
  update();
}

} // namespace velmora

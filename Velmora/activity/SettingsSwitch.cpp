/*
 * Sets up a checkable button and paints it afresh from its checked, enabled and focus state,
 * keeping no state of its own.
 */
#include "Velmora/activity/SettingsSwitch.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

SettingsSwitch::SettingsSwitch(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setText(label);
  setAccessibleName(label);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // At the hinted 30 by 18 the track is 28 by 16, starting at (1, 1), with radius 8, which makes
  // its ends half circles.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal radius = track.height() / 2;
  const QPalette& colours = palette();
  QColor fill = isChecked() ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid);
  if (!isEnabled()) fill.setAlphaF(0.4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(track, radius, radius);

  const qreal knob = track.height() - 4;
  // For that track the knob is 12 wide and leaves a margin of 2: its left edge is at 3 when off
  // and at 29 - 2 - 12 = 15 when on.
  const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  QColor knobColour(Qt::white);
  if (!isEnabled()) knobColour.setAlphaF(0.7);
  painter.setBrush(knobColour);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));

  if (hasFocus()) {
    QPen ring(colours.color(QPalette::Highlight));
    ring.setWidthF(1.5);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
  }
}

} // namespace velmora

/*
 * Computes a date chip's label and emphasis for a given time, and derives its font, size, colours
 * and drawing from them. make() and refresh() ask the mention the same two questions, and the
 * stored answers feed size() and draw(). Those two share font() and the fixed spacing around the
 * label, so the measured width fits what is drawn only while they agree.
 */
#include "Velmora/editor/chips/DateMentionCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velmora {

DateMentionCell DateMentionCell::make(const DateMention& mention, bool completed, Timestamp now,
                                      const DateEnvironment& environment) {
  return {mention, mention.displayLabel(now, environment), mention.emphasis(now, completed, environment)};
}

// The mention itself stays as it is. Both values are compared because either can change alone, and
// a change of emphasis can alter the font weight and so the width.
bool DateMentionCell::refresh(Timestamp now, bool completed, const DateEnvironment& environment) {
  QString nextLabel = mention.displayLabel(now, environment);
  const DateMention::Emphasis nextEmphasis = mention.emphasis(now, completed, environment);
  if (nextLabel == label && nextEmphasis == emphasis) return false;
  label = std::move(nextLabel);
  emphasis = nextEmphasis;
  return true;
}

QFont DateMentionCell::font(DateMention::Emphasis emphasis) {
  QFont font;
  font.setPixelSize(14);
  font.setWeight(emphasis == DateMention::Emphasis::today ? QFont::Medium : QFont::Normal);
  return font;
}

// The text width is rounded up to whole pixels before the fixed spacing is added: an advance of
// 40.3 gives 41 + 32 = 73 wide and 24 high.
QSizeF DateMentionCell::size() const {
  const QFontMetricsF metrics(font(emphasis));
  return {std::ceil(metrics.horizontalAdvance(label)) + kChrome, kHeight};
}

// Light text is taken to mean a dark background, which picks the brighter accent and red.
// setAlphaF replaces the label colour's own alpha rather than scaling it.
DateMentionCell::Ink DateMentionCell::ink(DateMention::Emphasis emphasis, const QColor& label) {
  const bool dark = label.lightnessF() > 0.5;
  const QColor accent = dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
  const QColor red = dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
  QColor secondary = label;
  secondary.setAlphaF(0.55f);
  QColor tertiary = label;
  tertiary.setAlphaF(0.3f);
  switch (emphasis) {
  case DateMention::Emphasis::neutral: return {secondary, 0.06};
  case DateMention::Emphasis::today: return {accent, 0.12};
  case DateMention::Emphasis::reminder: return {accent, 0.06};
  case DateMention::Emphasis::elapsed: return {red, 0.12};
  case DateMention::Emphasis::completed: return {tertiary, 0.06};
  }
  // Reached only by a value outside the cases above, which is drawn as neutral.
  return {secondary, 0.06};
}

namespace {

// A small bell or calendar in a 14 px square, stroked in the chip's colour.
void drawSymbol(QPainter& painter, const QRectF& square, bool bell, const QColor& color) {
  painter.save();
  QPen pen(color, 1.4);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double x = square.left();
  const double y = square.top();
  if (bell) {
    QPainterPath body;
    body.moveTo(x + 2.5, y + 10.5);
    body.lineTo(x + 11.5, y + 10.5);
    body.cubicTo(x + 10.2, y + 9.2, x + 10.5, y + 7.5, x + 10.5, y + 6.2);
    body.cubicTo(x + 10.5, y + 3.8, x + 9, y + 2.4, x + 7, y + 2.4);
    body.cubicTo(x + 5, y + 2.4, x + 3.5, y + 3.8, x + 3.5, y + 6.2);
    body.cubicTo(x + 3.5, y + 7.5, x + 3.8, y + 9.2, x + 2.5, y + 10.5);
    painter.drawPath(body);
    painter.drawLine(QPointF(x + 6, y + 12.3), QPointF(x + 8, y + 12.3));
    painter.drawLine(QPointF(x + 7, y + 1), QPointF(x + 7, y + 2.4));
  } else {
    painter.drawRoundedRect(QRectF(x + 1.5, y + 2.5, 11, 10), 2, 2);
    painter.drawLine(QPointF(x + 1.5, y + 5.5), QPointF(x + 12.5, y + 5.5));
    painter.drawLine(QPointF(x + 4.5, y + 1), QPointF(x + 4.5, y + 3.5));
    painter.drawLine(QPointF(x + 9.5, y + 1), QPointF(x + 9.5, y + 3.5));
  }
  painter.restore();
}

} // namespace

void DateMentionCell::draw(QPainter& painter, const QRectF& frame, const QColor& labelColor, bool hovered) const {
  const Ink chipInk = ink(emphasis, labelColor);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = chipInk.color;
  // The fill's opacity scales the ink's own alpha. Neutral gives 0.55 × 0.06 = 0.033, and 0.55 ×
  // 0.13 = 0.0715 when hovered; today's opaque accent goes from 0.12 to 0.19.
  fill.setAlphaF(static_cast<float>(chipInk.color.alphaF() * (chipInk.fillOpacity + (hovered ? 0.07 : 0.0))));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 5, 5);
  const double middle = frame.center().y();
  // The horizontal layout adds up to kChrome: 7 before the symbol, 14 for it, 4 of gap, so the
  // label starts at 25, and 7 after it make 32. Changing one offset means changing that constant
  // too.
  drawSymbol(painter, QRectF(frame.left() + 7, middle - 7, 14, 14), mention.reminder, chipInk.color);
  const QFont labelFont = font(emphasis);
  const QFontMetricsF metrics(labelFont);
  painter.setFont(labelFont);
  painter.setPen(chipInk.color);
  // drawText takes the baseline, not the top. With middle 12, height 16 and ascent 12, the line's
  // top is at 4 and its baseline at 16.
  painter.drawText(QPointF(frame.left() + 25, middle - metrics.height() / 2 + metrics.ascent()), label);
  painter.restore();
}

} // namespace velmora

/*
 * Splits a line into single digits and runs of other characters and gives every digit the same
 * advance, so the text keeps its width as its digits change. Both width() and draw() go through
 * laidOut(), so a line measured and drawn in one font agrees, and the last piece's right edge is
 * the total width.
 */
#include "Velmora/controls/look/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace velmora::TabularDigits {

namespace {

// Only 0 to 9, the same range widestDigit() measures; digits of other scripts stay in the runs.
bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

double widestDigit(const QFontMetricsF& metrics) {
  double widest = 0;
  for (char16_t digit = u'0'; digit <= u'9'; ++digit)
    widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
  return widest;
}

std::vector<Piece> laidOut(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  return layOut(text, widestDigit(metrics), [&](const QString& run) { return metrics.horizontalAdvance(run); });
}

} // namespace

// With digits 8 wide and a colon 4 wide, "12:3" gives pieces at x 0, 8, 16 and 20, and a total
// width of 28.
std::vector<Piece> layOut(const QString& text, double digitWidth,
                          const std::function<double(const QString&)>& advance) {
  std::vector<Piece> pieces;
  double x = 0;
  qsizetype at = 0;
  while (at < text.size()) {
    if (isDigit(text[at])) {
      pieces.push_back({QString(text[at]), x, digitWidth, true});
      x += digitWidth;
      ++at;
      continue;
    }
    qsizetype end = at;
    while (end < text.size() && !isDigit(text[end])) ++end;
    // Measured as one string, so kerning inside the run counts.
    const QString run = text.mid(at, end - at);
    const double runWidth = advance(run);
    pieces.push_back({run, x, runWidth, false});
    x += runWidth;
    at = end;
  }
  return pieces;
}

double width(const QFont& font, const QString& text) {
  const std::vector<Piece> pieces = laidOut(font, text);
  return pieces.empty() ? 0 : pieces.back().x + pieces.back().width;
}

void draw(QPainter& painter, const QRectF& rect, Qt::Alignment horizontal, const QString& text) {
  const std::vector<Piece> pieces = laidOut(painter.font(), text);
  const double total = pieces.empty() ? 0 : pieces.back().x + pieces.back().width;
  double left = rect.left();
  if (horizontal & Qt::AlignRight)
    left = rect.right() - total;
  else if (horizontal & Qt::AlignHCenter)
    left = rect.left() + (rect.width() - total) / 2;
  for (const Piece& piece : pieces) {
    const QRectF cell(left + piece.x, rect.top(), piece.width, rect.height());
    // Without TextDontClip a glyph reaching past its cell would be cut.
    painter.drawText(cell, int((piece.digit ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter) | Qt::TextDontClip,
                     piece.text);
  }
}

} // namespace velmora::TabularDigits

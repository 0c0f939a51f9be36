#pragma once
// Digits of equal width whatever the font: each digit is set in a cell as
// wide as the font's widest digit, centred in it, so a count that changes
// keeps its width and its place. (This toolkit can't ask a font for its own
// tabular figures.) The other characters keep their own advances.

#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QFont;
class QPainter;

namespace velmora::TabularDigits {

// One piece of the line: a run of other characters, or one digit in its
// cell, `x` from the line's start.
struct Piece {
  QString text;
  double x = 0;
  double width = 0;
  bool digit = false;

  friend bool operator==(const Piece&, const Piece&) = default;
};

// Pure: the pieces of `text` with digits `digitWidth` wide and other runs
// as wide as `advance` says.
std::vector<Piece> layOut(const QString& text, double digitWidth, const std::function<double(const QString&)>& advance);

// The line's width in `font`.
double width(const QFont& font, const QString& text);
// Draws the line in `painter`'s font and pen, centred vertically in `rect`
// and placed across it as `horizontal` says (left, right or centre).
void draw(QPainter& painter, const QRectF& rect, Qt::Alignment horizontal, const QString& text);

} // namespace velmora::TabularDigits

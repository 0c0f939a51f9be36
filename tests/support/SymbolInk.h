// Whether a widget draws a symbol of the catalogue where it should: the
// widget's picture inside a box against the symbol painted alone into the
// same box, on the colour the widget has there. The share of inked pixels
// that only one of the two has (a pixel a pixel away from ink of the other
// counts as shared, so a half-pixel placement does not matter) is near 0
// when the widget draws that symbol there, and large when it draws nothing
// or something else (a typed mark, another symbol).
#pragma once

#include "Velmora/controls/look/SymbolCatalog.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace velmora::testing {

// The widget as drawn, on white.
inline QImage widgetPicture(QWidget& widget) {
  QImage drawn(widget.size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::white);
  widget.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  return drawn;
}

// `box` is where the symbol is drawn, in the widget's coordinates; pixels
// are compared inside `box` grown by 2 on each side.
inline double symbolMismatch(QWidget& widget, const QRectF& box, const QString& name, const QColor& color) {
  const QImage drawn = widgetPicture(widget);
  if (qEnvironmentVariableIsSet("SYMBOL_INK_DUMP")) {
    static int n = 0;
    drawn.save(QStringLiteral("/tmp/symbolink-%1-%2.png").arg(++n).arg(name));
  }
  const QRect area = box.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(widget.rect());
  // The widget's own colour there: the commonest one.
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[drawn.pixel(x, y)];
  QRgb background = qRgb(255, 255, 255);
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();

  QImage expected(widget.size(), QImage::Format_ARGB32_Premultiplied);
  expected.fill(background);
  {
    QPainter painter(&expected);
    paintSymbol(painter, name, box, color);
  }
  const auto inked = [background](const QImage& image, int x, int y) {
    const QRgb pixel = image.pixel(x, y);
    return std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
               std::abs(qBlue(pixel) - qBlue(background)) >
           90;
  };
  const auto near = [&](const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (area.contains(x + dx, y + dy) && inked(image, x + dx, y + dy)) return true;
    return false;
  };
  int either = 0, one = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const bool a = inked(drawn, x, y), b = inked(expected, x, y);
      either += a || b ? 1 : 0;
      one += (a && !near(expected, x, y)) || (b && !near(drawn, x, y)) ? 1 : 0;
    }
  return either == 0 ? 1.0 : double(one) / either;
}

} // namespace velmora::testing

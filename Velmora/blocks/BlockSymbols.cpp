#include "Velmora/blocks/BlockSymbols.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velmora {

namespace {

// 20×20 drawings with "COLOR" for the ink.
QByteArray blockSymbolSVG(BlockSymbol symbol) {
  switch (symbol) {
  case BlockSymbol::chevronDown:
    return "<path d='M4 7 L10 13 L16 7' fill='none' stroke='COLOR' stroke-width='2.2' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case BlockSymbol::copy:
    return "<rect x='7' y='6.5' width='9.5' height='11' rx='2' fill='none' stroke='COLOR' stroke-width='1.5'/>"
           "<path d='M4.5 13.5 V4.5 a2 2 0 0 1 2 -2 H12.5' fill='none' stroke='COLOR' stroke-width='1.5' "
           "stroke-linecap='round'/>";
  case BlockSymbol::checkmark:
    return "<path d='M4 10.5 L8.5 15 L16.5 5' fill='none' stroke='COLOR' stroke-width='2' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case BlockSymbol::continueBelow:
    return "<path d='M10 3 V13 M5.5 8.5 L10 13 L14.5 8.5 M4 17 H16' fill='none' stroke='COLOR' stroke-width='1.7' "
           "stroke-linecap='round' stroke-linejoin='round'/>";
  case BlockSymbol::table:
    return "<rect x='3' y='4' width='14' height='12' rx='2' fill='none' stroke='COLOR' stroke-width='1.4'/>"
           "<path d='M3 8 H17 M3 12 H17 M8 4 V16 M12.5 4 V16' stroke='COLOR' stroke-width='1.2'/>";
  case BlockSymbol::ellipsis:
    return "<circle cx='4.5' cy='10' r='1.6' fill='COLOR'/><circle cx='10' cy='10' r='1.6' fill='COLOR'/>"
           "<circle cx='15.5' cy='10' r='1.6' fill='COLOR'/>";
  case BlockSymbol::plus:
    return "<path d='M10 4 V16 M4 10 H16' stroke='COLOR' stroke-width='1.8' stroke-linecap='round'/>";
  }
  return {};
}

QPixmap blockSymbolPixmap(BlockSymbol symbol, const QColor& color, int size, qreal ratio) {
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 20'>" + blockSymbolSVG(symbol) + "</svg>";
  svg.replace("COLOR", color.name(QColor::HexRgb).toLatin1());
  QSvgRenderer renderer(svg);
  painter.setOpacity(color.alphaF());
  renderer.render(&painter, QRectF(0, 0, size, size));
  return pixmap;
}

} // namespace

QIcon blockSymbol(BlockSymbol symbol, const QColor& color, int size) {
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) icon.addPixmap(blockSymbolPixmap(symbol, color, size, ratio));
  return icon;
}

} // namespace velmora

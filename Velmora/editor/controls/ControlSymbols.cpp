#include "Velmora/editor/controls/ControlSymbols.h"

#include "Velmora/controls/look/EditorControlButton.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velmora {

namespace {

// 20×20 drawings with "COLOR" for the ink.
QByteArray controlSymbolSVG(ControlSymbol symbol) {
  switch (symbol) {
  case ControlSymbol::plus:
    return "<path d='M10 4 V16 M4 10 H16' stroke='COLOR' stroke-width='1.8' stroke-linecap='round'/>";
  case ControlSymbol::calendar:
    return "<rect x='3.5' y='4.5' width='13' height='12' rx='2.5' fill='none' stroke='COLOR' stroke-width='1.4'/>"
           "<path d='M3.5 8.5 H16.5 M7 3 V6 M13 3 V6' stroke='COLOR' stroke-width='1.4' stroke-linecap='round'/>";
  case ControlSymbol::bold:
    return "<path d='M6 4 H11 a3 3 0 0 1 0 6 H6 Z M6 10 H12 a3 3 0 0 1 0 6 H6 Z' fill='none' stroke='COLOR' "
           "stroke-width='2' stroke-linejoin='round'/>";
  case ControlSymbol::italic:
    return "<path d='M9 4 H15 M5 16 H11 M12 4 L8 16' stroke='COLOR' stroke-width='1.6' stroke-linecap='round'/>";
  case ControlSymbol::underline:
    return "<path d='M6 3.5 V9.5 a4 4 0 0 0 8 0 V3.5' fill='none' stroke='COLOR' stroke-width='1.6' "
           "stroke-linecap='round'/><path d='M5 17 H15' stroke='COLOR' stroke-width='1.6' stroke-linecap='round'/>";
  case ControlSymbol::strikethrough:
    return "<path d='M14 6 a4 2.6 0 0 0 -8 0.8 c0 3.4 8 2 8 6 a4 2.6 0 0 1 -8 0.6' fill='none' stroke='COLOR' "
           "stroke-width='1.6' stroke-linecap='round'/><path d='M3.5 10 H16.5' stroke='COLOR' stroke-width='1.5' "
           "stroke-linecap='round'/>";
  case ControlSymbol::inlineCode:
  case ControlSymbol::codeMenu:
    return "<path d='M7 5 L2.5 10 L7 15 M13 5 L17.5 10 L13 15 M11.5 4 L8.5 16' fill='none' stroke='COLOR' "
           "stroke-width='1.5' stroke-linecap='round' stroke-linejoin='round'/>";
  case ControlSymbol::codeBlock:
    return "<rect x='2.5' y='4' width='15' height='12' rx='2.5' fill='none' stroke='COLOR' stroke-width='1.4'/>"
           "<path d='M6 8 H14 M6 12 H11' stroke='COLOR' stroke-width='1.4' stroke-linecap='round'/>";
  case ControlSymbol::link:
    return "<path d='M8.5 11.5 L11.5 8.5' stroke='COLOR' stroke-width='1.6' stroke-linecap='round'/>"
           "<path d='M9 6 L10.5 4.5 a3 3 0 0 1 5 5 L14 11 M11 14 L9.5 15.5 a3 3 0 0 1 -5 -5 L6 9' fill='none' "
           "stroke='COLOR' stroke-width='1.6' stroke-linecap='round'/>";
  case ControlSymbol::highlighter:
    return "<path d='M12.5 3.5 L16.5 7.5 L9 15 L5 11 Z' fill='none' stroke='COLOR' stroke-width='1.5' "
           "stroke-linejoin='round'/><path d='M5 11 L3 16.5 L8 16 M3 17.5 H17' fill='none' stroke='COLOR' "
           "stroke-width='1.4' stroke-linecap='round' stroke-linejoin='round'/>";
  case ControlSymbol::textColor:
    return "<path d='M5 14 L10 3.5 L15 14 M7 10 H13' fill='none' stroke='COLOR' stroke-width='1.6' "
           "stroke-linecap='round' stroke-linejoin='round'/><path d='M4 17 H16' stroke='COLOR' stroke-width='2' "
           "stroke-linecap='round'/>";
  case ControlSymbol::chevronRight:
    return "<path d='M8 5 L13 10 L8 15' fill='none' stroke='COLOR' stroke-width='1.8' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ControlSymbol::chevronDown:
    return "<path d='M5 8 L10 13 L15 8' fill='none' stroke='COLOR' stroke-width='1.8' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ControlSymbol::pencil:
    return "<path d='M13.5 3.5 L16.5 6.5 L7 16 L3.5 16.5 L4 13 Z M11.5 5.5 L14.5 8.5' fill='none' stroke='COLOR' "
           "stroke-width='1.5' stroke-linejoin='round'/>";
  case ControlSymbol::play:
    return "<path d='M6.5 4.5 L15.5 10 L6.5 15.5 Z' fill='COLOR' stroke='COLOR' stroke-width='1.2' "
           "stroke-linejoin='round'/>";
  case ControlSymbol::openExternal:
    return "<rect x='3.5' y='3.5' width='13' height='13' rx='2.5' fill='none' stroke='COLOR' stroke-width='1.4'/>"
           "<path d='M8 12 L13 7 M9 7 H13 V11' fill='none' stroke='COLOR' stroke-width='1.5' stroke-linecap='round' "
           "stroke-linejoin='round'/>";
  case ControlSymbol::grip: break;
  }
  return {};
}

QPixmap controlSymbolPixmap(ControlSymbol symbol, const QColor& color, QSize size, qreal ratio) {
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (symbol == ControlSymbol::grip) {
    // The button's black grip, in the colour asked for.
    const QImage& grip = EditorControlButton::gripImage();
    const QSizeF drawn = QSizeF(grip.size()) / grip.devicePixelRatio();
    painter.drawImage(QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn),
                      grip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), size), color);
    return pixmap;
  }
  QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 20'>" + controlSymbolSVG(symbol) + "</svg>";
  svg.replace("COLOR", color.name(QColor::HexRgb).toLatin1());
  QSvgRenderer renderer(svg);
  painter.setOpacity(color.alphaF());
  if (symbol == ControlSymbol::codeMenu) {
    // The code symbol with a small chevron beside it.
    renderer.render(&painter, QRectF(0, 1, 16, 14));
    QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPolyline(QPolygonF{QPointF(19.5, 6.5), QPointF(22, 9), QPointF(24.5, 6.5)});
    return pixmap;
  }
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

} // namespace

QIcon controlSymbol(ControlSymbol symbol, const QColor& color, int size) {
  const QSize extent = symbol == ControlSymbol::codeMenu ? QSize(25, 16) : QSize(size, size);
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) icon.addPixmap(controlSymbolPixmap(symbol, color, extent, ratio));
  return icon;
}

} // namespace velmora

/*
 * Turns a control symbol and a colour into an icon. Most symbols map to a catalogue name and are
 * drawn by the catalogue; the grip and the code menu are painted here instead, once per pixel
 * ratio, because neither is a single catalogue picture.
 */
#include "Velmora/editor/controls/ControlSymbols.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/controls/look/SymbolCatalog.h"

#include <QPainter>
#include <QPixmap>

namespace velmora {

namespace {

// The grip has no catalogue name; compositePixmap returns with its image before this function
// would be asked for one.
QString controlSymbolName(ControlSymbol symbol) {
  switch (symbol) {
  case ControlSymbol::plus: return QStringLiteral("plus");
  case ControlSymbol::calendar: return QStringLiteral("calendar");
  case ControlSymbol::bold: return QStringLiteral("bold");
  case ControlSymbol::italic: return QStringLiteral("italic");
  case ControlSymbol::underline: return QStringLiteral("underline");
  case ControlSymbol::strikethrough: return QStringLiteral("strikethrough");
  case ControlSymbol::inlineCode:
  case ControlSymbol::codeMenu: return QStringLiteral("chevron.left.forwardslash.chevron.right");
  case ControlSymbol::codeBlock: return QStringLiteral("text.rectangle");
  case ControlSymbol::link: return QStringLiteral("link");
  case ControlSymbol::highlighter: return QStringLiteral("highlighter");
  case ControlSymbol::textColor: return QStringLiteral("textformat");
  case ControlSymbol::chevronRight: return QStringLiteral("chevron.right");
  case ControlSymbol::chevronDown: return QStringLiteral("chevron.down");
  case ControlSymbol::pencil: return QStringLiteral("pencil");
  case ControlSymbol::play: return QStringLiteral("play.fill");
  case ControlSymbol::openExternal: return QStringLiteral("arrow.up.right.square");
  case ControlSymbol::grip: break;
  }
  return {};
}

// The two pictures that are not one symbol: the handle's grip (the control
// button's own image, tinted) and the code menu's symbol with a small
// chevron beside it.
QPixmap compositePixmap(ControlSymbol symbol, const QColor& color, QSize size, qreal ratio) {
  // The pixmap is sized in pixels but painted in points: 25 by 16 at ratio 2 gives 50 by 32
  // pixels, and the drawing code below stays the same for both ratios.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (symbol == ControlSymbol::grip) {
    const QImage& grip = EditorControlButton::gripImage();
    // Dividing by the image's own ratio gives its size in points, which the centring needs: a grip
    // 10 points wide in a 16-point square starts at 3.
    const QSizeF drawn = QSizeF(grip.size()) / grip.devicePixelRatio();
    painter.drawImage(QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn),
                      grip);
    // SourceIn keeps the alpha already painted and takes only the fill's colour; with the default
    // mode the fill would cover the whole square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), size), color);
    return pixmap;
  }
  // The symbol ends at 16 and the chevron starts at 18, a gap of 2 points.
  paintSymbol(painter, controlSymbolName(symbol), QRectF(0, 0, 16, 16), color);
  paintSymbol(painter, QStringLiteral("chevron.down"), QRectF(18, 3, 8, 8), color);
  return pixmap;
}

} // namespace

QIcon controlSymbol(ControlSymbol symbol, const QColor& color, int size) {
  if (symbol != ControlSymbol::grip && symbol != ControlSymbol::codeMenu)
    return symbolIcon(controlSymbolName(symbol), color, size);
  const QSize extent = symbol == ControlSymbol::codeMenu ? QSize(25, 16) : QSize(size, size);
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) icon.addPixmap(compositePixmap(symbol, color, extent, ratio));
  return icon;
}

} // namespace velmora

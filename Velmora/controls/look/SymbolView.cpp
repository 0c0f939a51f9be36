/*
 * Paints one named symbol in a square centred in the widget. The setters ask for a repaint only
 * when the name or colour really changes.
 */
#include "Velmora/controls/look/SymbolView.h"

#include "Velmora/controls/look/SymbolCatalog.h"

#include <QPainter>

#include <cmath>

namespace velmora {

SymbolView::SymbolView(QString name, double side, QColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), side_(side), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void SymbolView::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  update();
}

void SymbolView::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

QSize SymbolView::sizeHint() const {
  // Rounded up so a fractional side is not cut: 12.5 asks for 13.
  const int side = static_cast<int>(std::ceil(side_));
  return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPointF centre = QRectF(rect()).center();
  // A frame smaller than the asked side shrinks the symbol: side 16 in a 20 by 12 frame paints 12
  // by 12.
  const double side = std::min({side_, double(width()), double(height())});
  paintSymbol(painter, name_, QRectF(centre - QPointF(side / 2, side / 2), QSizeF(side, side)), color_);
}

} // namespace velmora

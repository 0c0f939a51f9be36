/*
 * Fills a pop-up's background with one palette colour and, in the stack variant, adds a box layout
 * that reaches the edges.
 */
#include "Velmora/controls/look/FloatingContentView.h"

#include <QPaintEvent>
#include <QPainter>

namespace velmora {

FloatingContentView::FloatingContentView(Appearance appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
  // Every pixel is painted, so Qt need not clear behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FloatingContentView::setAppearance(Appearance appearance) {
  if (appearance == appearance_) return;
  appearance_ = appearance;
  update();
}

void FloatingContentView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Qt clips painting to the exposed area, so filling its rectangle is enough and leaves none of
  // it unpainted, as the opaque attribute demands.
  painter.fillRect(event->rect(), paletteColor(PaletteColor::floating, appearance_));
}

FloatingContentStack::FloatingContentStack(QBoxLayout::Direction direction, Appearance appearance, QWidget* parent)
    : FloatingContentView(appearance, parent), stack_(new QBoxLayout(direction, this)) {
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(0);
}

} // namespace velmora

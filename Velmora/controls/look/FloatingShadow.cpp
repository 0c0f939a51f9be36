/*
 * Gives the panel a drop shadow as its graphics effect, which replaces and deletes one set before.
 */
#include "Velmora/controls/look/FloatingShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace velmora {

void liftOffPage(QWidget& panel) {
  auto* shadow = new QGraphicsDropShadowEffect(&panel);
  shadow->setBlurRadius(24);
  shadow->setOffset(0, 6);
  shadow->setColor(QColor(0, 0, 0, 60));
  panel.setGraphicsEffect(shadow);
}

} // namespace velmora

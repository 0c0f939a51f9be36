/*
 * Moves a hover progress between 0 and 1 with one reused animation, whose handler stores each
 * value and repaints the control.
 */
#include "Velmora/controls/look/HoverFade.h"

#include <QVariantAnimation>
#include <QWidget>

namespace velmora {

QEasingCurve HoverFade::curve() {
  QEasingCurve easeOut(QEasingCurve::BezierSpline);
  easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return easeOut;
}

HoverFade::HoverFade(QWidget& control) : QObject(&control), control_(control) {}

void HoverFade::set(bool hovered, bool animate) {
  const double target = hovered ? 1 : 0;
  // A repeated call must not restart a fade already under way to the same target.
  if (hovered == hovered_ &&
      (progress_ == target || (animation_ && animation_->state() == QAbstractAnimation::Running)))
    return;
  hovered_ = hovered;
  if (animation_) animation_->stop();
  // A hidden control has no fade to show, so it jumps to the target.
  if (!animate || !control_.isVisible()) {
    progress_ = target;
    control_.update();
    return;
  }
  if (!animation_) {
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(kMilliseconds);
    animation_->setEasingCurve(curve());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      progress_ = value.toDouble();
      control_.update();
    });
  }
  // From wherever the look is now, so a quick leave after an entry turns
  // back smoothly.
  animation_->setStartValue(progress_);
  // A leave at 0.4 runs from 0.4 to 0 and still takes the full 120 ms.
  animation_->setEndValue(target);
  animation_->start();
}

} // namespace velmora

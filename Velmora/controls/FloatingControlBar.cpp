/*
 * Draws a rounded plate behind a row of controls and keeps a separate shadow widget beneath it in
 * step. The bar's own events drive this: changes of parent, visibility or stacking lead to
 * followParent(), which creates, reparents, restacks or deletes the shadow, while moves and
 * resizes lead to placeShadow(). The shadow is a child of the bar's parent, so either may be
 * destroyed first; the bar holds it through a QPointer, which clears itself.
 */
#include "Velmora/controls/FloatingControlBar.h"

#include "Velmora/controls/ControlPointer.h"
#include "Velmora/controls/SoftShadow.h"
#include "Velmora/controls/look/ControlSurface.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace velmora {

FloatingBarLook floatingBarLook(Appearance appearance, bool increasedContrast) {
  FloatingBarLook look;
  look.background = paletteColor(PaletteColor::floating, appearance);
  look.outline = primaryLabelColor(appearance);
  look.outline.setAlphaF(increasedContrast ? 0.35F : 0.06F);
  look.shadow = QColor(0, 0, 0);
  look.shadow.setAlphaF(0.09F);
  return look;
}

// Paints the bar's shadow from an image rendered once per bar size.
class FloatingBarShadow final : public QWidget {
public:
  explicit FloatingBarShadow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

  // The shadow covers the bar's rectangle moved by the offset and grown by the blur's reach on
  // each side: with a reach of 12, a 100 by 40 bar gets a 124 by 64 shadow. A mere move changes
  // only the geometry; the image is rendered again when the size, colour, radius or blur differs.
  void follow(const QRect& bar, const FloatingBarLook& look) {
    const int reach = softShadowReach(look.shadowBlur);
    setGeometry(bar.translated(look.shadowOffset).adjusted(-reach, -reach, reach, reach));
    if (bar.size() != shapeSize_ || look.shadow != color_ || look.cornerRadius != radius_ || look.shadowBlur != blur_) {
      shapeSize_ = bar.size();
      color_ = look.shadow;
      radius_ = look.cornerRadius;
      blur_ = look.shadowBlur;
      image_ = softShadow(shapeSize_, radius_, blur_, color_);
      update();
    }
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
  }

private:
  QSize shapeSize_;
  QColor color_;
  qreal radius_ = 0;
  qreal blur_ = 0;
  QImage image_;
};

FloatingControlBar::FloatingControlBar(Appearance appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance), row_(new QHBoxLayout(this)) {
  const int margin = look().contentMargin;
  setContentsMargins(margin, margin, margin, margin);
  row_->setContentsMargins(0, 0, 0, 0);
  applyControlPointer(this);
  // A click on the plate between the controls must not reach the content
  // beneath (an editor would move its caret).
  setAttribute(Qt::WA_NoMousePropagation);
  // A parent given to the constructor is set before this class's event() can be reached, so the
  // shadow has to be made here.
  followParent();
}

FloatingControlBar::~FloatingControlBar() {
  // The shadow is a sibling, so destroying the bar would otherwise leave it standing in the
  // parent.
  delete shadow_;
}

void FloatingControlBar::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  update();
}

void FloatingControlBar::setIncreasedContrast(bool on) {
  increasedContrast_ = on;
  update();
}

QWidget* FloatingControlBar::shadow() const {
  return shadow_;
}

bool FloatingControlBar::event(QEvent* event) {
  switch (event->type()) {
  case QEvent::ParentChange:
  case QEvent::Show:
  case QEvent::Hide:
  case QEvent::ShowToParent:
  case QEvent::HideToParent:
  case QEvent::ZOrderChange: followParent(); break;
  case QEvent::Move:
  case QEvent::Resize: placeShadow(); break;
  default: break;
  }
  return QWidget::event(event);
}

void FloatingControlBar::followParent() {
  QWidget* parent = parentWidget();
  if (!parent || isWindow()) {
    delete shadow_;
    return;
  }
  if (!shadow_)
    shadow_ = new FloatingBarShadow(parent);
  else if (shadow_->parentWidget() != parent)
    shadow_->setParent(parent);
  // Comes after any reparenting, since stackUnder() works only between siblings, and setParent()
  // hides the widget, so its visibility has to be set again.
  shadow_->stackUnder(this);
  // isVisibleTo() tells whether the bar would show once its parent does, so the two appear
  // together even if the parent is still hidden.
  shadow_->setVisible(isVisibleTo(parent));
  placeShadow();
}

void FloatingControlBar::placeShadow() {
  if (shadow_) shadow_->follow(geometry(), look());
}

void FloatingControlBar::paintEvent(QPaintEvent*) {
  const FloatingBarLook look = this->look();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plate(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(look.background);
  painter.drawRoundedRect(plate, look.cornerRadius, look.cornerRadius);
  // Stroked inside the edge: the pen's centre runs half a pixel in.
  painter.setPen(QPen(look.outline, 1));
  painter.setBrush(Qt::NoBrush);
  // The radius shrinks by the same half pixel, 14 to 13.5, so the outline stays parallel to the
  // plate's corners.
  painter.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), look.cornerRadius - 0.5, look.cornerRadius - 0.5);
}

} // namespace velmora

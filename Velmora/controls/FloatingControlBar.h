#pragma once
// A small group of controls floating over content: a row 4 px inside a
// rounded (radius 14) plate of the floating colour, with a 1 px outline
// inside its edge and a soft shadow below.
//
// A widget cannot paint outside its own rectangle, so the shadow is a
// sibling widget kept just under the bar and following its geometry and
// visibility. It is transparent for the mouse: clicks and the pointer shape
// around the bar belong to whatever lies beneath. The bar itself keeps the
// arrow pointer and does not pass clicks on its plate on to its parent.
// A bar that is a window of its own has no shadow.

#include "Velmora/controls/look/ControlPalette.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace velmora {

struct FloatingBarLook {
  int contentMargin = 4;
  qreal cornerRadius = 14;
  QColor background;
  QColor outline; // alpha carries the opacity
  QColor shadow;  // alpha carries the opacity
  qreal shadowBlur = 12;
  QPoint shadowOffset{0, 4};

  friend bool operator==(const FloatingBarLook&, const FloatingBarLook&) = default;
};

FloatingBarLook floatingBarLook(Appearance appearance, bool increasedContrast);

class FloatingBarShadow;

class FloatingControlBar final : public QWidget {
  Q_OBJECT
public:
  explicit FloatingControlBar(Appearance appearance, QWidget* parent = nullptr);
  ~FloatingControlBar() override;

  // The row the caller fills; it has no margins of its own.
  QHBoxLayout* row() const { return row_; }

  void setAppearance(Appearance appearance);
  void setIncreasedContrast(bool on);
  FloatingBarLook look() const { return floatingBarLook(appearance_, increasedContrast_); }

  // The shadow widget, while the bar has a parent; exposed for tests.
  QWidget* shadow() const;

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void followParent();
  void placeShadow();

  Appearance appearance_;
  bool increasedContrast_ = false;
  QHBoxLayout* row_ = nullptr;
  QPointer<FloatingBarShadow> shadow_;
};

} // namespace velmora

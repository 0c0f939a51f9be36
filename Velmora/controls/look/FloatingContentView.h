#pragma once
// The background of pop-ups built from plain widgets: the whole rectangle in
// the floating colour of the current appearance, resolved when painting so
// an appearance switch repaints it in the new colour.
//
// FloatingContentStack is the same with a box layout inside (no margins or
// spacing until the caller sets them).

#include "Velmora/controls/look/ControlPalette.h"

#include <QBoxLayout>
#include <QWidget>

namespace velmora {

class FloatingContentView : public QWidget {
  Q_OBJECT
public:
  explicit FloatingContentView(Appearance appearance, QWidget* parent = nullptr);

  Appearance appearance() const { return appearance_; }
  void setAppearance(Appearance appearance);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Appearance appearance_;
};

class FloatingContentStack final : public FloatingContentView {
  Q_OBJECT
public:
  FloatingContentStack(QBoxLayout::Direction direction, Appearance appearance, QWidget* parent = nullptr);

  QBoxLayout* stack() const { return stack_; }

private:
  QBoxLayout* stack_;
};

} // namespace velmora

#pragma once
// The desktop's accessibility settings that the controls follow: higher
// contrast and less motion. The shell sets them on the widget its screens
// live in; a control reads them from its nearest ancestor that has them,
// through the widgets its pop-up was opened from. Without any, both are off.

class QWidget;

namespace velmora {

struct ControlAccessibility {
  bool increasedContrast = false;
  bool reduceMotion = false;

  friend bool operator==(const ControlAccessibility&, const ControlAccessibility&) = default;
};

void setControlAccessibility(QWidget& holder, ControlAccessibility settings);
ControlAccessibility controlAccessibility(const QWidget& widget);

} // namespace velmora

#include "Velmora/controls/look/ControlAccessibility.h"

#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

constexpr auto kProperty = "velmoraControlAccessibility";
constexpr int kIncreasedContrast = 1;
constexpr int kReduceMotion = 2;

} // namespace

void setControlAccessibility(QWidget& holder, ControlAccessibility settings) {
  const int flags = (settings.increasedContrast ? kIncreasedContrast : 0) | (settings.reduceMotion ? kReduceMotion : 0);
  const QVariant before = holder.property(kProperty);
  holder.setProperty(kProperty, flags);
  if (before.isValid() && before.toInt() == flags) return;
  // Controls read the settings as they paint: what shows now, and the
  // pop-ups opened from it, are painted again.
  holder.update();
  for (QWidget* child : holder.findChildren<QWidget*>())
    if (child->isWindow()) child->update();
}

ControlAccessibility controlAccessibility(const QWidget& widget) {
  for (const QWidget* at = &widget; at; at = at->parentWidget()) {
    const QVariant value = at->property(kProperty);
    if (!value.isValid()) continue;
    const int flags = value.toInt();
    return {(flags & kIncreasedContrast) != 0, (flags & kReduceMotion) != 0};
  }
  return {};
}

} // namespace velmora

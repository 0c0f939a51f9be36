#include "Velmora/shell/ProgramStyle.h"

#include "Velmora/controls/DeferredIcon.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

namespace velmora {

ProgramStyle::ProgramStyle(const QString& base) : QProxyStyle(base) {}

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
    return QProxyStyle::standardIcon(icon, option, widget);
  // Neither the option nor the widget is kept: either may be gone when the
  // arrow first shows.
  const Qt::LayoutDirection direction =
      option ? option->direction : (widget ? widget->layoutDirection() : QGuiApplication::layoutDirection());
  return deferredIcon([base = QPointer<QStyle>(baseStyle()), icon, direction] {
    if (!base) return QIcon();
    QStyleOption facing;
    facing.direction = direction;
    return base->standardIcon(icon, &facing, nullptr);
  });
}

} // namespace velmora

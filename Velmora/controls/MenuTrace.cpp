#include "Velmora/controls/MenuTrace.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(menuLog, "velmora.window", QtWarningMsg)

} // namespace

void traceActiveMenuItems(QMenu& menu) {
  QObject::connect(&menu, &QMenu::hovered, &menu,
                   [](QAction* action) { qCInfo(menuLog, "menu item \"%s\" active", qUtf8Printable(action->text())); });
}

void traceActiveMenuBarItems(QMenuBar& bar) {
  // The bar also passes on what its menus' items say: only its own count.
  QObject::connect(&bar, &QMenuBar::hovered, &bar, [&bar](QAction* action) {
    if (bar.actions().contains(action)) qCInfo(menuLog, "menu bar item \"%s\" active", qUtf8Printable(action->text()));
  });
}

} // namespace velmora

#include "Velmora/controls/MenuTrace.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(menuLog, "velmora.window", QtWarningMsg)

} // namespace

void traceActiveMenuItems(QMenu& menu) {
  QObject::connect(&menu, &QMenu::hovered, &menu,
                   [](QAction* action) { qCInfo(menuLog, "menu item \"%s\" active", qUtf8Printable(action->text())); });
}

} // namespace velmora

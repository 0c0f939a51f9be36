/*
 * The inset sits on the widget and the layout's own margins are cleared, so the two never add up.
 */
#include "Velmora/shell/WindowActionGroup.h"

#include <QHBoxLayout>

namespace velmora {

namespace {
constexpr int groupMargin = 3;
}

WindowActionGroup::WindowActionGroup(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
  setContentsMargins(groupMargin, groupMargin, groupMargin, groupMargin);
  row_->setContentsMargins(0, 0, 0, 0);
}

} // namespace velmora

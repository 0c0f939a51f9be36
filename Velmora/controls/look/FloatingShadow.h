#pragma once
// The shadow that lifts an in-window pop-up off the page under it: soft,
// 6 points down, the same for every pop-up.

class QWidget;

namespace velmora {

void liftOffPage(QWidget& panel);

} // namespace velmora

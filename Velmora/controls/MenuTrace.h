#pragma once
// Says which item of a menu is active as the keyboard or the pointer moves
// through it, in the window's log ("velmora.window.info=true" in
// QT_LOGGING_RULES): tests that drive the program from outside walk menus
// with the keys and choose an item once it is active. Silent otherwise.

class QMenu;
class QMenuBar;

namespace velmora {

void traceActiveMenuItems(QMenu& menu);
// The same for a window's menu bar: which of its menus the keyboard or the
// pointer is on ("menu bar item \"File\" active").
void traceActiveMenuBarItems(QMenuBar& bar);

} // namespace velmora

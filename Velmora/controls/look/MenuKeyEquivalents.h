#pragma once
// A menu's items chosen by the shortcuts they show, while the menu is open.
// QMenu only shows an item's shortcut in a pop-up; Return, with any
// modifier, is its own key for the highlighted item. Here a key that is an
// enabled item's shortcut closes the menu and chooses that item, as the
// item's own key would once the menu is gone. GUI thread only.

class QMenu;

namespace velmora {

void chooseItemsByTheirShortcuts(QMenu& menu);

} // namespace velmora

#pragma once
// Showing the Trash page over whatever the window shows. Nothing happens
// when it already shows on its own; otherwise the place left is recorded
// for Back (the Trash leaves no workspace, so leaving is not asked), the
// browsing pages, the settings and the search palette close, the task list
// is left, workspace discovery stops, and the Trash shows. GUI thread only.

namespace velmora {

class AppStore;
class NavigationHistory;

void openTrash(AppStore& store, NavigationHistory& navigation);

} // namespace velmora

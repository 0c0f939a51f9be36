#pragma once
// The sidebar's recent sections as the store keeps them: which thoughts and
// workspaces they list now, and moving newly opened content to the front of
// the remembered order. Assigning the store's sidebarHistory stores it in the
// preferences; nothing is assigned when the order stays the same.
// GUI thread only.

#include "core/model/ContentRef.h"

#include <QString>

#include <vector>

namespace velmora {

class AppStore;

// At most 8 live thoughts: the remembered ones first, in remembered order,
// then the other live thoughts, most recently opened first.
std::vector<QString> sidebarThoughtIDs(const AppStore& store);
// sidebarOrder of `recorded` over every live thought, most recently opened
// first, reading only as many of them as the limit takes.
std::vector<QString> liveThoughtOrder(const AppStore& store, const std::vector<QString>& recorded, int limit);
// At most 5 saved, unpinned workspaces in the remembered order.
std::vector<QString> recentWorkspaceIDs(const AppStore& store);

// Puts the thought that holds `ref` first, unless the recent section already
// lists it (then the listed order is kept as it is).
void rememberSidebarThought(AppStore& store, const ContentRef& ref);
// Puts a saved workspace first, unless the recent section lists it or it is
// pinned; the remembered list keeps at most 64 saved workspaces.
void rememberSidebarWorkspace(AppStore& store, const QString& workspaceID);

} // namespace velmora

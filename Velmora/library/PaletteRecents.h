#pragma once
// What the search palette lists before anything is typed: the 4 most
// recently opened saved workspaces, then the 7 most recently opened live
// thoughts (titled by their own title, else a 160-character preview, else
// "Untitled thought"). Hits before presentation. GUI thread.

#include "Velmora/store/SearchMatch.h"

#include <vector>

namespace velmora {

class AppStore;

std::vector<SearchMatch> paletteRecents(const AppStore& store);

} // namespace velmora

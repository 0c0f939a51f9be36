#pragma once
// Showing the task screen or the Library page from the sidebar, the main
// menu, the canvas toolbar or a task reminder. Coming from another page (or
// from the settings over this one) asks whether the current place may be
// left and records it on the Back stack; a refusal changes nothing, not even
// the task scope or the library category. Choosing the page already shown
// records nothing. GUI thread only.

#include "Velmora/store/SearchScope.h"

#include <QString>

#include <optional>

namespace velmora {

class AppStore;
struct OpeningContext;

// The task screen, limited to a workspace when one is given.
void browseTasks(AppStore& store, OpeningContext& context, const std::optional<QString>& workspaceID);
// The Library page; a scope other than all switches its category.
void browseLibrary(AppStore& store, OpeningContext& context, std::optional<SearchScope> scope);

} // namespace velmora

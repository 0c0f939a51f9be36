#pragma once
// Turning the open exploring workspace into a saved one. Saving is not an
// undoable step: the change is assigned once and recorded in the activity
// ledger only. Nothing happens while the library is read-only, while the
// library, history or task page is shown, or when no workspace is open.
// GUI thread only.

#include <QString>

#include <optional>

namespace velmora {

class AppStore;

// A given title is taken without surrounding white space; when that leaves
// text different from the stored title, it becomes the chosen title.
void saveWorkspace(AppStore& store, const std::optional<QString>& title);

} // namespace velmora

#pragma once
// Turning the open exploring workspace into a saved one. Saving is not an
// undoable step: the change is assigned once and recorded in the activity
// ledger only. A title being edited is settled first, as its own undo step.
// GUI thread only.

#include <QString>

#include <optional>

namespace velmora {

class AppStore;

// The save command. Besides the rules of keepWorkspace(), nothing happens
// while the library, history or task page is shown (the command then acts on
// that page, not on the canvas).
void saveWorkspace(AppStore& store, const std::optional<QString>& title);

// Saving the open workspace because the user said so at the leave check:
// whatever page is shown. A given title is taken without surrounding white
// space; when that leaves text different from the stored title, it becomes
// the chosen title. A title never chosen is made unique among the
// workspaces outside the Trash. Nothing happens while the library is
// read-only or when no workspace is open.
void keepWorkspace(AppStore& store, const std::optional<QString>& title);

} // namespace velmora

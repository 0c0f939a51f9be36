#pragma once
// Giving the open workspace a new title from the toolbar's field. Each
// change of the field renames as typed (the workspace counts as shaped and
// its title as chosen); ending the edit settles the title: trimmed, and a
// blank title becomes "Untitled workspace" again, no longer chosen. Both are
// undoable "Rename workspace" steps in the current view's scope under one
// coalescing key per workspace and editing session, so an edit and its
// settling undo as one step. A typed title is never made unique.
//
// Nothing happens while the library is read-only or no workspace is open.
// GUI thread only.

#include <QString>

namespace velmora {

class AppStore;

void renameWorkspace(AppStore& store, const QString& title);
void finishWorkspaceRename(AppStore& store);

} // namespace velmora

#pragma once
// A saved workspace moved to the Trash, restored from it, or deleted for
// good. Trashing and restoring are undoable steps of the shared lifecycle
// scope, so they can be undone from any view; permanent deletion is not
// undoable: it removes every undo and redo step, in every scope, that changed
// the workspace, scrubs the activity ledger, and saves at once. None of them
// touch the writing: thoughts, blocks and connections stay.
//
// Every operation refuses silently while the library is read-only, and
// ignores a missing workspace or one in the wrong state (trashing one that
// is unsaved or already trashed; restoring or deleting one not in the Trash).
// The confirmations are asked through a presenter; after the answer the
// workspace is looked at again, and when it changed meanwhile nothing
// happens and the notice says so. GUI thread only.

#include "Velmora/store/RemovalRules.h"

#include <QString>

namespace velmora {

class AppStore;

inline const QString kWorkspaceTrashedText =
    QStringLiteral("Workspace moved to Trash. Your writing is still in your library.");
inline const QString kWorkspaceRestoredText = QStringLiteral("Workspace restored.");
inline const QString kWorkspaceDeletedText =
    QStringLiteral("Workspace deleted. Your writing is still in your library.");
inline const QString kWorkspaceChangedText =
    QStringLiteral("This workspace changed while the confirmation was open. Review it before trying again.");

// Asks with the removal alert, then trashes.
void requestTrashWorkspace(AppStore& store, RemovalAlertPresenter& presenter, const QString& workspaceID);
// Trashes without asking. When it was the open workspace the window leaves
// its canvas, and undoing the step brings the canvas back with the writing
// that was in focus (the selected card's, when one was selected).
void trashWorkspace(AppStore& store, const QString& workspaceID);
// Restores without opening it; the notice offers to open it.
void restoreWorkspace(AppStore& store, const QString& workspaceID);
// Asks with the permanent removal alert, then deletes.
void requestPermanentlyDeleteWorkspace(AppStore& store, RemovalAlertPresenter& presenter, const QString& workspaceID);
// Deletes without asking; the library is on disk when it returns (unless the
// write failed, which the save pipeline reports).
void permanentlyDeleteWorkspace(AppStore& store, const QString& workspaceID);

} // namespace velmora

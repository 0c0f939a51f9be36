#pragma once
// Writing moved to the Trash, brought back, or deleted for good: a thought,
// or a block with the blocks nested under it (a task included).
//
// Moving to the Trash and restoring are undoable steps ("Move to Trash",
// "Restore from Trash"). Deleting for good records no step: it removes every
// undo and redo step, in every scope, that changed what it deletes, scrubs
// the activity ledger and the history browser's saved pages, and saves at
// once; it works only on writing already in the Trash.
//
// Every operation refuses silently while the library is read-only and
// ignores writing in the wrong state. Confirmations are asked through a
// presenter; afterwards the removal's scope is computed again and compared
// whole, and when the writing changed meanwhile nothing happens and the
// notice says so. GUI thread only.

#include "Velmora/store/RemovalRules.h"
#include "Velmora/store/WritingRemovalScope.h"

#include <QString>

namespace velmora {

class AppStore;

inline const QString kWritingTrashedText = QStringLiteral("Moved to Trash. Writing and connections can be restored.");
inline const QString kWritingRestoredText = QStringLiteral("Restored to your library.");
inline const QString kWritingChangedText =
    QStringLiteral("This writing changed while the confirmation was open. Review it before trying again.");

// After a confirmation: false, silently, while read-only; true when the scope
// computed now equals the one asked about; otherwise false with the notice.
bool canConfirmWritingRemoval(AppStore& store, const WritingRemovalScope& scope, bool permanent);

// Asks with "Move to Trash?", then trashes.
void requestTrashWriting(AppStore& store, RemovalAlertPresenter& presenter, const ContentRef& ref);
// Trashes without asking, re-arranging the workspaces that show unavailable
// writing. When the writing in focus goes (the writing itself, or a block of
// it), the first live thought takes the focus, or nothing; the step is filed
// in the scope of that view, so undo from there brings the writing back.
void trashWriting(AppStore& store, const ContentRef& ref);

// Brings writing back out of the Trash; true when it is available afterwards.
// A block of a thought that is itself in the Trash (or gone) comes back only
// with its thought, except a standalone task. Shows nothing: the caller says
// "Restored to your library." when it succeeded.
bool restoreWriting(AppStore& store, const ContentRef& ref);

// Asks with "Delete permanently?", then deletes.
void requestPermanentlyDeleteWriting(AppStore& store, RemovalAlertPresenter& presenter, const ContentRef& ref);
// Deletes without asking; the library is on disk when it returns (unless the
// write failed, which the save pipeline reports as the storage error).
void permanentlyDeleteWriting(AppStore& store, const ContentRef& ref);

} // namespace velmora

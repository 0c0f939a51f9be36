#pragma once
// The folded (collapsed) toggles of a piece of writing, as the saved
// presentation records them under the writing's key ("t:" or "b:" and the
// id). Editors read them when they start showing the writing and save them
// when the user folds or unfolds a toggle. Only toggles of the writing
// count: ids of other blocks, or of blocks gone, are never read or written.

#include "core/model/ContentRef.h"

#include <QSet>
#include <QString>

namespace velmora {

class AppStore;

// The saved folds of the writing that are toggles in it now.
QSet<QString> foldedBlocks(const AppStore& store, const ContentRef& ref);

// Saves an editor's folds (those that are toggles of the writing). Nothing
// while the library is read-only or the writing is unavailable, or when the
// saved set is already that; a writing without folds has no entry, and the
// record none at all when no writing has folds. A change schedules a save
// and makes no undo step.
void rememberEditorFolds(AppStore& store, const QSet<QString>& ids, const ContentRef& ref);

} // namespace velmora

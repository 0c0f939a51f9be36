#pragma once
// Giving a thought a fixed name of the user's choosing, as one undoable step
// ("Rename thought") in the scope of the view the user is in. The name is
// trimmed; an empty name, a name with a line break, a missing or trashed
// thought and a read-only library are refused silently. Renaming to the
// stored title marks it chosen the first time and changes nothing after.
//
// The step counts as a change of writing even when only the chosen mark
// moves: the search index rebuilds its catalogue when the writing revision
// moves, and a title that became the thought's own must be findable.
// GUI thread only.

#include <QString>
#include <QStringView>

namespace velmora {

class AppStore;

// Whether the rename dialog may submit this text: not blank once trimmed,
// and on one line.
bool acceptableThoughtName(QStringView text);

// True when the thought now carries that name, whether or not anything had
// to change.
bool renameThought(AppStore& store, const QString& thoughtID, const QString& title);

} // namespace velmora

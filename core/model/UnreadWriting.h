#pragma once
// Whether a change of the library touched only writing that nothing outside
// its thought reads. Titles, previews and the labels of links to a thought
// read at most the start of its writing (a preview of 72 characters), so
// typing further on changes none of them: caches of titles and references
// may outlive such a keystroke.

#include "core/model/Collection.h"

#include <QString>

namespace velmora {

// Who reads the thought's writing from outside it: link labels only (a
// non-blank title stands for the thought, its writing unread), or titles
// too (an automatic title shows only while the thought holds readable
// writing, and an untitled one shows the start of it).
enum class WritingReaders { linkLabels, titles };

// True when `after` differs from `before` only in blocks of the thought's
// own list that no reader reaches: the connections, the Trash and the
// location index the same; no thought but this one changed, and it kept its
// list, title, trash state and provenance; no block came or went; every
// changed block is listed by the thought and lies past the blocks whose
// printable ASCII characters alone fill a 72-character preview (each such
// character is one of the preview's whatever the chips beside it read as).
// False whenever that cannot be told cheaply.
bool onlyUnreadWritingChanged(const Collection& before, const Collection& after, const QString& thoughtID,
                              WritingReaders readers);

} // namespace velmora

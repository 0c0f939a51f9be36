#pragma once
// Whether a history entry touches any of the given content, so that entries
// that could bring back content deleted for good can be dropped from the
// stacks. An entry counts when it changes:
//   - a block record, table cell, trash date or location of a referenced block, or the
//     location of a block in or out of a referenced thought;
//   - a referenced thought, or a thought's block list that held or holds a
//     referenced block (an absent side has no list);
//   - a connection's manual state, with a referenced end on either side;
//   - a workspace's centre, excluded or declined set, or one of its cards
//     (matched by Card::id()), where the changed value holds a referenced
//     content; a workspace created or removed counts by its centre, cards and
//     sets. Titles, flags, camera and dates never count.
// An empty set never counts. A side repeating a card id: its first card counts.

#include "core/history/HistoryEntry.h"
#include "core/model/ContentRef.h"

#include <QSet>

namespace velmora {

bool changesWriting(const HistoryEntry& entry, const QSet<ContentRef>& refs);

} // namespace velmora

#pragma once
// Carries a history entry over to the present library: backwards for undo,
// forwards for redo. Works record by record and, inside thoughts, blocks,
// task plannings, workspaces and cards, field by field, so that later edits
// elsewhere, or in other fields of the same record, survive. Returns the new
// library, or nothing when some change no longer fits (the library moved on
// in a way the entry also touches); there is never a partial result, and the
// library passed in is never changed.
//
// Maps are applied in the order thoughts, blocks, connections, workspaces,
// trash dates, block locations; within a map in the list's order. Only the
// change lists of the entry are read.
//   Thoughts: title, titleIsUserChosen, blocks, trashed, importedSource by the
//     field step; id, created and opened are never written. Removal ignores
//     opened, and also the title when neither side is imported and neither
//     title was chosen by the user.
//   Blocks: the writing (everything but checked and task) as one unit, then
//     checked, then each field of the task planning, an absent planning
//     standing for the empty one.
//   Cells (after the blocks): each cell alone, while it holds the from-side.
//   Connections: only whether they are manual; reference connections are
//     left to the rebuild.
//   Workspaces: see WorkspaceApplication.h.
//   Trash dates and block locations: whole values. The result always has a
//     location index, also when the library had none.
// Every successful application ends by bringing the reference connections in
// line with the thought links in the writing. ReferencePass::whole rebuilds
// them all, the one whole-library pass here, its parts run by `runner` (see
// ReadingParts); it also repairs references a damaged library got wrong.
// ReferencePass::touched reconciles only the thoughts the entry touches (the
// owners of its blocks and trash dates by the location index, its thoughts,
// location entries and connection ends) and gives the same result whenever the
// library passed in is what the whole pass makes of it; it takes the whole pass
// itself when the entry adds a thought (links to it may be anywhere) or a
// touched block's owner can't be read from a current location index.

#include "core/foundation/ReadingParts.h"
#include "core/history/HistoryEntry.h"
#include "core/history/Traversal.h"
#include "core/model/Collection.h"

#include <optional>

namespace velmora {

enum class ReferencePass { whole, touched };

std::optional<Collection> applyHistoryEntry(const HistoryEntry& entry, const Collection& library, Traversal direction,
                                            const PartRunner& runner = SequentialParts(),
                                            ReferencePass pass = ReferencePass::whole);

} // namespace velmora

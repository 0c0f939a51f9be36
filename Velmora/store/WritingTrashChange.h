#pragma once
// Moving writing to the Trash as a change of a library value: a block goes
// with the blocks nested under it (all dated now, its thought's reference
// connections brought in line with what stays), a thought gets its trashed
// date; then every workspace outside the Trash that now shows unavailable
// content is laid out again: its centre is cleared when unavailable, and its
// available cards that were not placed by hand form a grid of three columns
// 370 points apart and rows 320 apart around x = 0. Cards of unavailable
// content stay where they are, so a restore shows them again.
//
// Pure: the caller's library is changed in place, nothing else.

#include "core/foundation/Timestamp.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

namespace velmora {

void moveWritingToTrash(Collection& library, const ContentRef& ref, Timestamp now);

// The workspace repair on its own.
void arrangeWorkspacesAroundUnavailableCards(Collection& library);

} // namespace velmora

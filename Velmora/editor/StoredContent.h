#pragma once
// Whether an editor still shows exactly what the library stores for its
// writing, so that block actions never act on a stale view (one that sync,
// another window or an undo elsewhere changed behind it).
//
// - The writing must be available.
// - A thought: its readable blocks equal the shown ones, or it has none and
//   the editor shows the one empty paragraph it puts in their place.
// - A block shown on its own (with the blocks typed after it): every shown
//   block is out of the Trash and equal to the stored one; one block must be
//   the referenced block; several must stand in the order of the thought's
//   list.
//
// Pure; costs the shown blocks, never the library.

#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <span>

namespace velmora {

bool showsStoredContent(const Collection& library, const ContentRef& ref, std::span<const Block> shown);

} // namespace velmora

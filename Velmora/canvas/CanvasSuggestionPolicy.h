#pragma once
// Which content may be suggested on a workspace, and dropping suggested cards
// that no longer may. Content is eligible when it is available and overlaps
// nothing the workspace already holds, excluded or declined: the same
// reference, or a block and the thought that holds it (either way round).
// Only available references count against it. Pure rules of a library value.

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

namespace velmora::CanvasSuggestionPolicy {

bool isEligible(const ContentRef& ref, const Workspace& workspace, const Collection& library);
// In every workspace not in the Trash, removes the suggestion cards (suggested,
// not kept, not placed by hand, not the centre) that are no longer eligible.
// True when anything changed.
bool reconcile(Collection& library);

} // namespace velmora::CanvasSuggestionPolicy

#pragma once
// Which content may be suggested on a workspace, and dropping suggested cards
// that no longer may. Content is eligible when it is available and overlaps
// nothing the workspace already holds, excluded or declined: the same
// reference, or a block and the thought that lists it (either way round).
// Only available references count against it. Pure rules of a library value.

#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Workspace.h"

#include <functional>
#include <vector>

namespace velmora::CanvasSuggestionPolicy {

// Two references cover the same writing: equal ids of one kind, or a thought
// that exists and lists the block, while the block is not in the Trash.
bool overlaps(const ContentRef& a, const ContentRef& b, const Collection& library);

bool isEligible(const ContentRef& ref, const Workspace& workspace, const Collection& library);

// The writing that may be offered on the workspace, from references in the
// order found: a reference for which `expand` holds (a long thought) stands
// as its own blocks without headings, dividers and blank ones; repeats are
// dropped (the first kept); then only eligible ones remain.
std::vector<ContentRef> candidates(const std::vector<ContentRef>& refs, const Workspace& workspace,
                                   const Collection& library, const std::function<bool(const ContentRef&)>& expand);

// In every workspace not in the Trash, removes the suggestion cards (suggested,
// not kept, not placed by hand, not the centre) that are no longer eligible:
// each is judged against the workspace's other cards and the suggestions
// before it that stayed, so of two overlapping suggestions the earlier stays.
// True when anything changed.
bool reconcile(Collection& library);

// The same for `after`, a change of `before`, which a reconcile left alone:
// only the workspaces that changed or hold writing whose eligibility the
// change may have moved (a thought or a block whose record, trash state,
// listing or owner changed) are judged again, the rest cannot have changed.
bool reconcile(const Collection& before, Collection& after);

} // namespace velmora::CanvasSuggestionPolicy

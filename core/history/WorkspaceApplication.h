#pragma once
// Carries the workspace changes of a history entry over to the library's
// workspaces, field by field, so that what changed on a canvas since the entry
// survives its undo or redo. Returns false at the first change that no longer
// fits; the map may then be partly changed and the caller drops it.
//
// A changed workspace (present on both sides and stored now) takes title,
// manualTitle, curated, center, excluded, declined and trashed by the field
// step, and its cards one by one, matched by Card::id(): a changed card takes
// x, y, kept, suggested and manuallyPlaced by the field step (it must still be
// on the canvas; reason and evidence stay as they are now), an added card is
// appended (its id must be free), a removed card is removed whatever it looks
// like now. Card order is never applied; cards added by one change are
// appended in the to-workspace's order. A saved workspace ends up curated.
// When a side repeats a card id, its first card under that id counts.
//
// Removing a workspace needs it equal to the from-value apart from opened,
// zoom and pan. Anything else follows the whole-value rule.

#include "core/history/ObjectChange.h"
#include "core/history/Traversal.h"
#include "core/model/Collection.h"

#include <vector>

namespace velmora {

bool applyWorkspaceChanges(const std::vector<ObjectChange<Workspace>>& changes, Collection::Workspaces& workspaces,
                           Traversal direction);

} // namespace velmora

#pragma once
// Carries task data across a rewrite of blocks. The editor decodes blocks from
// its text without the task data the library keeps on them; before such blocks
// are stored they pass through here, so plans, dates and reminders survive and
// creation and completion dates are stamped. Pure: the library is only read.
//
// Per block B, with S the library's stored block of B's id (none for a new id):
// 1. S carries task data: it replaces B's own.
// 2. B's task data follows an inline reminder chip F: the link stays only when
//    B's first date chip with id F exists, has its reminder on, and S's first
//    chip with id F is missing or equal to it; otherwise the link and
//    reminderFollowsPlan are cleared (the task's own reminder stays).
// 3. B is not a to-do: its task data is removed; done.
// 4. recordingCreation, S missing or not a to-do, and B without a creation
//    date: B gets task data if it has none, created = now; done.
// 5. S exists and its checked flag differs from B's: B gets task data if it
//    has none; completed = now when checked, absent when not.
// Only the `task` field ever changes.

#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/Collection.h"

#include <vector>

namespace velmora {

// The rule for one block; `stored` is the library's block of the same id or null.
Block preservingTaskMetadata(Block block, const Block* stored, Timestamp now, bool recordingCreation);

// Every block in order through the rule above; same length and order.
std::vector<Block> preservingTaskMetadata(const Collection& library, std::vector<Block> blocks, Timestamp now,
                                          bool recordingCreation);

} // namespace velmora

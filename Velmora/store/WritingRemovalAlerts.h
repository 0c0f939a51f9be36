#pragma once
// The confirmations asked before writing moves to the Trash or is deleted
// for good, built (not shown) from the library and the removal's scope. They
// are shown through a RemovalAlertPresenter like a workspace's.

#include "Velmora/store/RemovalRules.h"
#include "Velmora/store/WritingRemovalScope.h"

namespace velmora {

// "Move to Trash?": the task sentence for a to-do block, otherwise the
// sentence naming the writing; for a block with nested blocks, after an
// empty line, how many go along. Buttons "Move to Trash" (confirms, default)
// and "Cancel".
RemovalAlert moveToTrashAlert(const Collection& library, const WritingRemovalScope& scope);

// "Delete permanently?" naming the writing; for a block whose trashed branch
// holds nested blocks, after an empty line, how many. Buttons "Cancel"
// (default) and "Delete permanently" (confirms).
RemovalAlert permanentDeletionAlert(const Collection& library, const WritingRemovalScope& scope);

} // namespace velmora

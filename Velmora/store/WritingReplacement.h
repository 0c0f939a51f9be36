#pragma once
// The editor's second door into the library, for the edits the quick path of
// editExistingWriting() does not take (new or removed blocks, a changed kind
// or indent): the edited content is replaced on a copy of the library, the
// step is computed from the libraries before and after, and both are
// committed as one transaction in the current view's scope with the editor's
// selections (see Transactions::commit). Refused (false, nothing changed)
// while the library is read-only or when the library refuses the content.
//
// An editor of one block that has grown more blocks (the user pressed Return
// in it) edits a group of blocks:
// - for a standalone task, the new blocks replace the task's content only
//   when they still hold the task's block; blocks the group loses go to the
//   Trash;
// - otherwise the group is put back into the thought that owns the block:
//   the group's old ids leave the thought's list and the new ids go in where
//   the block stood among the ids that remain, so blocks of the group that
//   stood before it stay before the thought's following blocks. The
//   thought's blocks in the Trash stay there.
// GUI thread only.

#include "Velmora/store/WritingEdits.h"

#include "core/foundation/Timestamp.h"
#include "core/history/HistoryEntry.h"
#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class AppStore;

// `previous` is what the editor showed before the edit, `blocks` what it
// shows now.
bool replaceEditedWriting(AppStore& store, const ContentRef& ref, const std::vector<Block>& previous,
                          std::vector<Block> blocks, const QString& label, const std::optional<QString>& coalescing,
                          const WritingEditSelections& selections = {});

// The replacement of a thought's writing made from a library value alone, so
// that it may be made on a worker from the library the store held (its
// collection revision noted) and committed back on the GUI thread.
struct PreparedWriting {
  std::int64_t revision = 0;
  Collection after;
  HistoryEntry entry;
};
// Absent when the library refuses the content or it changes nothing.
// `coalescing` is the key visitCoalescingKey() gave. Any thread.
std::optional<PreparedWriting> prepareWriting(const Collection& before, std::int64_t revision,
                                              const ContentRef& thought, std::vector<Block> blocks,
                                              const QString& label, const std::optional<QString>& coalescing,
                                              Timestamp now);
// Commits a prepared replacement as replaceEditedWriting() would have; false,
// nothing changed, when the store is read-only or its library moved since.
bool commitPreparedWriting(AppStore& store, PreparedWriting prepared, const WritingEditSelections& selections);

// The block-group rule on a library value (for a block reference whose
// editor showed `previous`, at least two blocks). False when it changed
// nothing.
bool replaceBlockGroup(Collection& library, const QString& blockID, const std::vector<Block>& previous,
                       std::vector<Block> blocks, Timestamp now);

} // namespace velmora

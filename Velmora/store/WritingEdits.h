#pragma once
// The one door through which an editor writes the changed blocks of existing
// writing (a thought, or one block shown on its own) back into the library.
//
// editExistingWriting() refuses (false) while the library is read-only or
// when the quick path of the library value does not take the edit (the
// writing is not available, no blocks were given, or the blocks no longer fit
// the writing's structure: the editor then replaces the content itself).
// Otherwise it answers true: an edit that changes nothing leaves no trace; any
// other is one transaction in the current view's undo scope, counted as a
// change of writing. The caller's coalescing key is kept with ":" and the
// editing session id appended, so typing merges only within one visit; it is
// dropped while the next undo would come from the shared lifecycle scope, so
// no text step merges across a newer lifecycle step. GUI thread only.
//
// The editor's selections before and after the edit ride with the step (see
// Transactions::commit): nothing is written into an older step.

#include "core/history/WritingEdit.h"
#include "core/history/WritingSelection.h"
#include "core/model/Block.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

class AppStore;

// The editor's selection when the change began and where it left it.
struct WritingEditSelections {
  std::optional<WritingSelection> before;
  std::optional<WritingSelection> after;
};

// `touched`, when given, lists the indices into `blocks` of the only blocks
// the edit may have changed; the rest must equal the stored ones (see
// updateExistingWriting), so a keystroke costs its block, not the thought.
bool editExistingWriting(AppStore& store, const ContentRef& ref, std::vector<Block> blocks, const QString& label,
                         const std::optional<QString>& coalescing, const WritingEditSelections& selections = {},
                         const std::optional<std::vector<std::size_t>>& touched = std::nullopt);
// The same for an editor that keeps its blocks: only those at `touched` are
// copied (see the quick path's overload taking a span).
// `typed` names the one table cell a key changed (the step then holds the cell).
bool editExistingWriting(AppStore& store, const ContentRef& ref, std::span<const Block> blocks,
                         const std::vector<std::size_t>& touched, const QString& label,
                         const std::optional<QString>& coalescing, const WritingEditSelections& selections = {},
                         const std::optional<TypedCell>& typed = std::nullopt);

// The coalescing key a step of the current visit gets: the caller's key with
// ":" and the editing session id, or none while the next undo would come
// from the shared lifecycle scope (or when the caller gave none).
std::optional<QString> visitCoalescingKey(const AppStore& store, const std::optional<QString>& coalescing);

} // namespace velmora

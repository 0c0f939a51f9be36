#pragma once
// How an undoable content operation lands. The change is made on a copy of
// the library; the canvas suggestions are reconciled on that copy when asked
// (a change may make a suggested card ineligible); the step is computed from
// the library before and after; and the archive is assigned once, together
// with the step, by Transactions::commit.
//
// A coalescing key is dropped while the next undo would come from the
// lifecycle scope, so typing never merges across a workspace's trashing or
// restoring. Nothing happens while the library is read-only, and a change
// that changes nothing records nothing. GUI thread only.

#include "core/history/HistoryEntry.h"
#include "core/model/Collection.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class AppStore;

struct ContentTransaction {
  QString label;
  std::optional<QString> coalescingKey;
  // None: the scope of the view the change leaves the user in.
  std::optional<QString> scope;
  bool reconcileSuggestions = true;
  // The change is an edit of writing: the revision hook need not compare.
  bool changesWriting = false;
};

// The step as recorded (before any merge with the newest step); none when
// refused or when the change changed nothing.
std::optional<HistoryEntry> commitContentChange(AppStore& store, const ContentTransaction& transaction,
                                                const std::function<void(Collection&)>& change);

} // namespace velmora

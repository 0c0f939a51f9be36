#pragma once
// What received rows make of a library, computed off the GUI thread from a
// snapshot of the archive: the rows that differ from the local registers
// are joined into the replica, the library is rebuilt from the visible
// values over the local one (the replica's baseline renewed), and the
// session and the activity state that depend on the library are repaired.
// Nothing else of the archive changes: undo histories travel unchanged,
// since received changes are not edits of this computer.
//
// No result: nothing in the rows was new. Failures, with the archive
// untouched: no replica (save), a key twice among the rows (invalidData),
// a state that is not a register (its decoding error), an invalid key or
// version or a failed rebuild (the sync model's error).

#include "Velmora/sync/SyncFailure.h"

#include "core/foundation/ReadingParts.h"
#include "core/storage/Archive.h"
#include "core/sync/SyncRow.h"

#include <atomic>
#include <expected>
#include <optional>
#include <vector>

namespace velmora::ReceivedRows {

std::expected<std::optional<Archive>, SyncFailure> merge(const Archive& snapshot, const std::vector<SyncRow>& rows,
                                                         const std::atomic<bool>* cancelled = nullptr,
                                                         const PartRunner& runner = SequentialParts());

// The repairs after a library was replaced by sync: the ledger redacted
// against deletions, the activity replica recaptured, suggested cards that
// are no longer eligible removed (and captured into the replica, so the
// change travels), the open workspace left when it is gone, focus moved off
// writing that is no longer there. `baselineSource`, when given, is the
// library the replica's baseline is a projection of (the capture then
// looks only at what the repairs changed).
std::expected<void, SyncFailure> reconcileSession(Archive& archive,
                                                  std::optional<Collection> baselineSource = std::nullopt);

} // namespace velmora::ReceivedRows

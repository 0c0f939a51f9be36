#pragma once
// Applying the user's choice for a passage under review: one new version
// that dominates every version of the key's register, so the register holds
// a single version again everywhere once it is uploaded; the library rebuilt
// from the replica's visible values; optionally the writing of every other
// version kept as "Recovered writing" thoughts; and the whole archive on
// disk before the store takes it.
//
// Synchronous on the GUI thread: the flush before and the write after wait
// on the library writer, so no receive or upload of the sync loop can change
// the archive in between. Every step works on copies; any failure leaves the
// store's archive, its replica and the file as they were after the flush.
// No undo entry and no activity event: like a received change, a resolution
// is not an edit of this computer.
//
// Refused: a read-only library, a failed flush, no replica or a key that is
// not a block's (save); a register missing or not equal to the one the user
// saw, or a version id it does not hold (reviewChanged); a version this
// build cannot read (unreadableReview); nothing to keep (invalidData).

#include "Velmora/sync/SyncFailure.h"

#include "core/foundation/Timestamp.h"
#include "core/model/Collection.h"
#include "core/storage/Archive.h"
#include "core/sync/SyncVersion.h"

#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace velmora {

class AppStore;
class LibraryDisk;

// Writes the whole archive to the library file and returns once it is there.
using SyncArchiveWriter = std::function<std::expected<void, SyncFailure>(const Archive&)>;

// The writer through the library disk, to the store's file.
SyncArchiveWriter libraryFileWriter(AppStore& store, LibraryDisk& disk);

// `versionID` absent: the register's preferred version. `keepAll`: also
// every other distinct writing, each as its own recovered thought.
std::expected<void, SyncFailure> resolveSync(AppStore& store, const SyncArchiveWriter& write, const QString& key,
                                             const std::optional<QString>& versionID, bool keepAll,
                                             const SyncRegister& reviewed);

// Puts a block whose thought is gone into a new thought titled "Recovered
// writing", created and opened now: the block leaves every thought that
// lists it, its record is stored and out of the trash, and the location
// index (when kept) names the new thought. Returns that thought's id.
QString recoverSyncedBlock(const Block& block, Collection& library, const Clock& clock);

} // namespace velmora

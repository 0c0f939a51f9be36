#pragma once
// The rebuild after one block key's visible value changed (a resolved
// review), as a patch of the library the visible values gave before the
// change instead of a rebuild of the whole library from every value.
//
// `settled` must be what the rebuild (SyncRebuild.h) made of the replica's
// visible values before the change, and the replica's baseline its
// projection, as a rebuild or a capture leaves them; the result then equals
// the whole rebuild over `settled` and the baseline equals its projection.
//
// Patched: a block present before and after. Its record is read from its new
// value, its task value applied again when it is a to-do, its task is not
// standalone when it is placed in a thought, and the reference connections
// of the thought that lists it are reconciled. Its placement, trash date and
// everything else keep what `settled` holds, since none of them depend on
// the block's contents. Costs the block and its thought.
//
// Everything else (the block appears or disappears, the library keeps no
// location index, a value the check refuses) takes the whole rebuild, which
// also reports a refused value.

#include "core/foundation/ReadingParts.h"
#include "core/model/Collection.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncReplica.h"

#include <QString>

#include <expected>
#include <optional>

namespace velmora::SyncProjection {

// The key's value as visibleValues() holds it, without building that map.
std::optional<QString> visibleValue(const SyncReplica& replica, const QString& key);

// The patched library, or none when the change is not one the patch covers.
std::optional<Collection> collectionAfterBlockChange(const Collection& settled, const SyncReplica& replica,
                                                     const QString& blockID);

// Like SyncReplica::project after a write to the block's key: the patched
// library with the baseline brought up to it incrementally, or the whole
// rebuild when the patch does not apply. The replica is unchanged on failure.
std::expected<Collection, SyncError> projectBlockChange(SyncReplica& replica, const Collection& settled,
                                                        const QString& blockID,
                                                        const PartRunner& runner = SequentialParts());

} // namespace velmora::SyncProjection

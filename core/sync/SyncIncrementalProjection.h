#pragma once
// The projection at save time: the same map as the full projection of
// `collection` (SyncFullProjection.h), patched from `previous` instead of
// encoded again, at a cost that follows what changed since `since`, the
// library `previous` was projected from.
//
// It walks the differences of the library's maps (which skip what the two
// values share) and encodes only records that differ; placements are worked
// out again only for thoughts whose block list changed and for blocks whose
// placement may have moved. When nothing differs it returns `previous`
// itself. Without `since` it is the full projection.
//
// The result equals the full projection provided `previous` is a projection
// of `since` and each block is listed by at most one thought. A block found
// listed twice among the changes makes it fall back to the full projection.

#include "core/foundation/JsonError.h"
#include "core/model/Collection.h"
#include "core/sync/SyncValueText.h"

#include <expected>

namespace velmora::SyncProjection {

std::expected<SyncTexts, JsonError> entities(const Collection& collection, const SyncTexts& previous,
                                             const Collection* since);

} // namespace velmora::SyncProjection

#pragma once
// The library as sync values: one entry per thought, block, to-do task, block
// placement, trash date, connection the user made, and saved workspace with
// its cards, exclusions and refusals (see SyncKeys.h and SyncRecordValues.h).
//
// Positions are kept from `previous`, the map an earlier projection gave, so
// moving or inserting one block changes as few placements as it can (see
// SyncPlacements.h). A block no thought lists keeps its earlier placement,
// or gets one from its remembered location, or none. A block listed by two
// thoughts (a broken library) is placed by the one whose id comes last in
// text order, so repeated projections agree.
//
// Pure: reads its arguments and builds a new map. An encoding error (a
// non-finite number in any record) fails the whole call; no partial map.

#include "core/foundation/JsonError.h"
#include "core/model/Collection.h"
#include "core/sync/SyncValueText.h"

#include <expected>

namespace velmora::SyncProjection {

std::expected<SyncTexts, JsonError> entities(const Collection& collection, const SyncTexts& previous);

} // namespace velmora::SyncProjection

#pragma once
// Where blocks stand, as placements: the ordering position of every block a
// thought lists, kept stable against the earlier projection so that an edit
// changes as few placement texts as it can.
//
// placeThought walks the list in order. A block keeps its earlier position
// when that placement names this thought and lies after the position chosen
// for the block before it. The blocks in between get new positions between
// their neighbours: one block the midpoint (SyncPosition::between), a run of
// several evenly spaced positions (SyncPosition::spaced), so a pasted page of
// thousands of blocks gets short positions. Should a position still outgrow
// the 1,024 digits receivers accept, the whole thought is placed afresh.
//
// An earlier placement counts only when its text reads as a placement with a
// thought id and a valid position; anything else is treated as absent.

#include "core/model/BlockLocation.h"
#include "core/sync/SyncPosition.h"
#include "core/sync/SyncValueRecords.h"
#include "core/sync/SyncValueText.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace velmora {

// The placement a value text holds, when it reads as one: the same answer as
// the general decoder, but the projection's own compact texts are read
// directly, since every reordering reads the placements of a whole thought.
// `compact` tells whether the text is exactly what encoding the placement
// gives, so it can be used again instead of encoded anew.
std::optional<SyncPlacement> readPlacement(QStringView text, bool* compact = nullptr);

struct EarlierPlacement {
  SyncPlacement placement;
  // The earlier text when it is exactly this placement's encoding, else empty.
  QString text;
};

// The earlier placement of a block, when `previous` holds a usable one.
std::optional<EarlierPlacement> earlierPlacement(const SyncTexts& previous, const QString& blockID);

// The earlier placements of `blocks`, parallel to it.
std::vector<std::optional<EarlierPlacement>> earlierPlacements(const std::vector<QString>& blocks,
                                                               const SyncTexts& previous);

// The positions of the blocks of the thought `thoughtID`, parallel to
// `earlier` (their earlier placements, in list order).
std::vector<SyncPosition> placeThought(const QString& thoughtID,
                                       const std::vector<std::optional<EarlierPlacement>>& earlier);

// The placement of a block no thought lists, made from the location the
// library remembers for it: that thought, position [32768, index + 1]
// (index + 1 kept within 1 ... 65535).
SyncPlacement placementFromLocation(const BlockLocation& location);

} // namespace velmora

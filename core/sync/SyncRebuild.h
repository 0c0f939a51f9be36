#pragma once
// The way back from the projection: the library value that the visible sync
// values describe, with what does not travel taken from `local`, the library
// this device holds now.
//
// From the values: thoughts (block lists from the placements, in position
// order, ties by block id; a thought keeps its local `opened`, a new one
// gets its `created`), blocks (a to-do's checked flag and planning from its
// task value; a task placed in a thought that exists is no longer
// standalone), trash dates, connections (by their ids), saved workspaces
// (camera and `opened` from their local twin) with their cards (in key
// order), exclusions and refusals, and the location of every placed block
// (a trashed block's index counts the untrashed blocks placed before it).
// From `local`: the version and every unsaved workspace, which replaces a
// saved one of the same id and keeps its own cards. Nothing else of `local`
// survives. Reference connections are derived afresh from the blocks' links
// as the last step.
//
// Records without partners: a placement of a missing block, a task value of
// a missing or non-to-do block and a card or membership of a missing
// workspace are dropped; a placement naming a missing thought gives a
// location (index 0) and lists the block nowhere.
//
// Every value passes the value check first (reading it once for both); a
// refusal fails the whole rebuild with invalidRecord and a refused key, and
// no library is returned. The result does not depend on the order the
// values are visited in. Pure; meant to run off the GUI thread. Reading the
// values and deriving the references are whole-library passes, cut into the
// parts `runner` says (see ReadingParts); the result is the same whatever
// the runner.

#include "core/foundation/ReadingParts.h"
#include "core/model/Collection.h"
#include "core/sync/SyncDataError.h"
#include "core/sync/SyncValueText.h"

#include <expected>

namespace velmora::SyncProjection {

std::expected<Collection, SyncDataError> collection(const SyncTexts& values, const Collection& local,
                                                    const PartRunner& runner = SequentialParts());

} // namespace velmora::SyncProjection

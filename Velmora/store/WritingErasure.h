#pragma once
// Deleting writing for good as one change of an archive value: the writing of
// a permanent removal scope, and every trace of it the archive keeps. A
// thought goes with every block it owns and its location entries; a block
// goes with its trashed branch, out of every thought's list. Then every
// connection with a deleted end goes (manual ones too), the reference
// connections are derived again from the links that remain, every workspace
// (trashed ones too) loses its cards of the deleted writing and their
// centre, excluded and declined entries, and every undo and redo step of
// every scope that changed the deleted writing is dropped (the others keep
// their order).
//
// The activity ledger is not touched here: its scrubbing belongs to the
// activity seam. Pure apart from the runner that reads the reference rebuild
// in parts.

#include "Velmora/store/WritingRemovalScope.h"

#include "core/foundation/ReadingParts.h"
#include "core/storage/Archive.h"

#include <QSet>

namespace velmora {

// Returns the deleted references: the scope's writing and every deleted block.
QSet<ContentRef> eraseWriting(Archive& archive, const WritingRemovalScope& scope,
                              const PartRunner& runner = SequentialParts());

} // namespace velmora

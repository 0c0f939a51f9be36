#pragma once
// The quick path for typed edits: writes the editor's blocks of one piece of
// content back into the library when the edit keeps the structure of the
// writing, and gives the undo entry of just the changed blocks.
//
// Accepted only when the content is available, `blocks` is not empty, their
// ids equal the stored ones in order (a thought's list, or the one block of a
// block reference), every block of the owning thought sits at its recorded
// location in the index, and each block (after its task data is carried over,
// see TaskMetadata.h) exists, is not in the block trash, and keeps its kind,
// indent and task standalone flag (both without task data, or both with it
// and equal flags); a block that changed must also keep its set of thought
// link addresses (exact strings). Anything else gives nothing and leaves the
// library exactly as it was (the caller then replaces the content and
// computes the entry from the whole library).
//
// On success only the changed block records are written: no thought,
// connection, trash date or location changes. The entry's `blocks` list holds
// one change per changed block, sorted by id, with `blockLocations` present
// and empty; it is empty (not nothing) when no block changed. Costs the
// edited content, never the library.

#include "core/foundation/Timestamp.h"
#include "core/history/HistoryEntry.h"
#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/TableCells.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

// `touched`, when given, lists the indices into `blocks` of the only blocks
// the caller's edit may have changed (a typed character: one block); the
// others are taken to equal their stored records and are only checked for
// existence, trash and location, not compared. Given that, the result is the
// same as without it.
std::optional<HistoryEntry>
updateExistingWriting(Collection& library, const ContentRef& ref, std::vector<Block> blocks, QString label,
                      std::optional<QString> coalescingKey, Timestamp now,
                      const std::optional<std::vector<std::size_t>>& touched = std::nullopt);

// A key typed in one cell of the table at `index` of the caller's blocks.
struct TypedCell {
  std::size_t index = 0;
  CellAddress at;
};

// The same for a caller that keeps its blocks (the editor, at every
// keystroke): `blocks` is only read, and only the blocks at `touched` are
// copied, so a typed character in a long thought copies one block, not the
// list. Gives what the call above gives for the same blocks and `touched`,
// but for `typed`: when that table differs from the stored one in the typed
// cell alone (both with their cell marks in the shape the editor reads), the
// entry holds the cell's change in `cells` instead of the table in `blocks`,
// and only the cell's thought links are compared; the library's block is the
// caller's either way.
std::optional<HistoryEntry> updateExistingWriting(Collection& library, const ContentRef& ref,
                                                  std::span<const Block> blocks,
                                                  const std::vector<std::size_t>& touched, QString label,
                                                  std::optional<QString> coalescingKey, Timestamp now,
                                                  const std::optional<TypedCell>& typed = std::nullopt);

} // namespace velmora

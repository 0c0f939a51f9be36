#pragma once
// The change of one table cell, the form a step takes when it only retyped
// part of a cell: the table block's id, the cell's place, and the cell's text
// with its marks on both sides. Kept beside the entry's whole-record changes
// so that a key typed in a table of thousands of cells files, merges and saves
// the cell, not the table.
//
// Applying one (undo: to `before`, redo: to `after`) needs the block to hold
// the cell with the from-side; the rest of the block is left as it is now.
//
// JSON: {"key", "row", "column", "before": cell, "after": cell}, all written
// and required (a cell as in TableCells.h).

#include "core/foundation/JsonCodingFwd.h"
#include "core/history/Traversal.h"
#include "core/model/TableCells.h"

#include <QString>

#include <vector>

namespace velmora {

struct CellChange {
  QString key;
  CellAddress at;
  CellText before;
  CellText after;

  friend bool operator==(const CellChange&, const CellChange&) = default;
};

inline const CellText& fromSide(const CellChange& change, Traversal direction) {
  return direction == Traversal::redo ? change.before : change.after;
}
inline const CellText& toSide(const CellChange& change, Traversal direction) {
  return direction == Traversal::redo ? change.after : change.before;
}

// Ordered by block id (as every change list), then row, then column.
void sortCellChanges(std::vector<CellChange>& changes);

// The block as it stood before (Traversal::undo) or after (redo) the cell
// changes of `changes` that name it; the changes of one block touch distinct
// cells, so their order doesn't matter.
Block withCellChanges(Block block, const std::vector<CellChange>& changes, Traversal direction);

template <>
struct JsonCoding<CellChange> {
  static CellChange read(const JsonValue& v);
  static void write(JsonWriter& w, const CellChange& change);
};

} // namespace velmora

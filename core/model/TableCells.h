#pragma once
// One cell of a table block read and written alone, so that typing in a cell
// costs the cell, not the table.
//
// A table's cell marks are kept in the shape the editor reads them in: absent
// when no cell has marks, otherwise a row for each row up to the last that has
// marks, each as long as its last cell with marks (rows and cells without
// marks before those are empty lists). cellWith() keeps that shape around the
// cell it writes; a block not in that shape keeps the rest of its shape.

#include "core/foundation/JsonCodingFwd.h"
#include "core/model/Block.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace velmora {

// A cell's text with its marks.
struct CellText {
  QString text;
  std::vector<TextMark> marks;

  friend bool operator==(const CellText&, const CellText&) = default;
};

// Where a cell stands in its table.
struct CellAddress {
  std::size_t row = 0;
  std::size_t column = 0;

  friend bool operator==(const CellAddress&, const CellAddress&) = default;
};

// The cell at `at`; nothing when the block has no such cell.
std::optional<CellText> cellText(const Block& block, CellAddress at);

// The block with the cell at `at` (which must exist) holding `cell`.
Block cellWith(Block block, CellAddress at, const CellText& cell);

// Whether the cell marks are in the shape the editor reads them in.
bool cellMarksInReadShape(const Block& block);

// Whether every row has the same number of cells, at least one.
bool cellsRectangular(const Block& block);

// Whether two blocks, both with their cell marks in read shape, are equal but
// for the cell at `at` (which both hold). Then each is cellWith() the other
// and its own cell there, exactly. Costs the rows, with cells the two share
// compared by their characters' address.
bool sameBesideCell(const Block& a, const Block& b, CellAddress at);

// JSON: {"text": string, "marks": [mark]}, both always written and required.
template <>
struct JsonCoding<CellText> {
  static CellText read(const JsonValue& v);
  static void write(JsonWriter& w, const CellText& cell);
};

} // namespace velmora

/*
 * Reads, replaces and compares single cells of a table block. Marks may cover fewer rows and cells
 * than the text does, so lookups treat a missing entry as no marks. cellWith() grows the mark rows
 * when a cell gains marks and trims trailing empty entries when it loses them, which keeps the
 * shape that cellMarksInReadShape() tests for.
 */
#include "core/model/TableCells.h"

#include "core/foundation/JsonCoding.h"

#include <algorithm>

namespace velmora {

std::optional<CellText> cellText(const Block& block, CellAddress at) {
  if (at.row >= block.cells.size() || at.column >= block.cells[at.row].size()) return std::nullopt;
  CellText cell{block.cells[at.row][at.column], {}};
  if (block.cellMarks && at.row < block.cellMarks->size() && at.column < (*block.cellMarks)[at.row].size())
    cell.marks = (*block.cellMarks)[at.row][at.column];
  return cell;
}

Block cellWith(Block block, CellAddress at, const CellText& cell) {
  block.cells[at.row][at.column] = cell.text;
  const bool present =
      block.cellMarks && at.row < block.cellMarks->size() && at.column < (*block.cellMarks)[at.row].size();
  // There are no marks to store and none to clear, so the mark rows stay as they are.
  if (cell.marks.empty() && !present) return block;
  if (!cell.marks.empty()) {
    auto& rows = block.cellMarks ? *block.cellMarks : block.cellMarks.emplace();
    // Rows and cells added on the way to the address are empty lists; existing ones are never cut.
    if (rows.size() < at.row + 1) rows.resize(at.row + 1);
    if (rows[at.row].size() < at.column + 1) rows[at.row].resize(at.column + 1);
    rows[at.row][at.column] = cell.marks;
    return block;
  }
  // Reached only when the cell has an entry, so the rows exist and both indexes are in range.
  auto& rows = *block.cellMarks;
  auto& row = rows[at.row];
  // With marks in cells 0 and 2, clearing cell 2 drops it and the empty cell 1, leaving a row of
  // one.
  row[at.column].clear();
  // The cell was the row's last with marks: the row ends at the one before.
  if (at.column + 1 == row.size())
    while (!row.empty() && row.back().empty()) row.pop_back();
  // An empty row further up must stay, or the rows after it would move to another index.
  if (at.row + 1 == rows.size())
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
  if (rows.empty()) block.cellMarks.reset();
  return block;
}

bool cellMarksInReadShape(const Block& block) {
  if (!block.cellMarks) return true;
  const auto& rows = *block.cellMarks;
  // Checking the row counts here keeps the index into cells below in range.
  if (rows.empty() || rows.back().empty() || rows.size() > block.cells.size()) return false;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (!rows[r].empty() && (rows[r].back().empty() || rows[r].size() > block.cells[r].size())) return false;
  return true;
}

bool cellsRectangular(const Block& block) {
  if (block.cells.empty() || block.cells.front().empty()) return false;
  const std::size_t columns = block.cells.front().size();
  for (const auto& row : block.cells)
    if (row.size() != columns) return false;
  return true;
}

namespace {

using MarkRows = std::vector<std::vector<std::vector<TextMark>>>;

const std::vector<std::vector<TextMark>>& marksRow(const Block& block, std::size_t row) {
  // Static, so the reference returned for a missing row outlives the call.
  static const std::vector<std::vector<TextMark>> none;
  return block.cellMarks && row < block.cellMarks->size() ? (*block.cellMarks)[row] : none;
}

const std::vector<TextMark>& marksAt(const std::vector<std::vector<TextMark>>& row, std::size_t column) {
  static const std::vector<TextMark> none;
  return column < row.size() ? row[column] : none;
}

} // namespace

bool sameBesideCell(const Block& a, const Block& b, CellAddress at) {
  // With b's cells and marks put in, this comparison covers only the other fields; the grids are
  // compared below, where one cell may differ.
  Block rest = a;
  rest.cells = b.cells;
  rest.cellMarks = b.cellMarks;
  if (!(rest == b)) return false;
  if (a.cells.size() != b.cells.size() || at.row >= a.cells.size()) return false;
  for (std::size_t row = 0; row < a.cells.size(); ++row) {
    const auto& left = a.cells[row];
    const auto& right = b.cells[row];
    if (left.size() != right.size()) return false;
    if (row != at.row) {
      if (!(left == right)) return false;
      continue;
    }
    if (at.column >= left.size()) return false;
    for (std::size_t column = 0; column < left.size(); ++column)
      if (column != at.column && left[column] != right[column]) return false;
  }
  if (a.cellMarks.sharesWith(b.cellMarks)) return true;
  const std::size_t rows = std::max(a.cellMarks ? a.cellMarks->size() : 0, b.cellMarks ? b.cellMarks->size() : 0);
  for (std::size_t row = 0; row < rows; ++row) {
    const auto& left = marksRow(a, row);
    const auto& right = marksRow(b, row);
    if (row != at.row) {
      if (!(left == right)) return false;
      continue;
    }
    // Runs to the longer row, because marks at the address can lengthen one side; marksAt()
    // supplies an empty list for the other.
    for (std::size_t column = 0; column < std::max(left.size(), right.size()); ++column)
      if (column != at.column && !(marksAt(left, column) == marksAt(right, column))) return false;
  }
  return true;
}

CellText JsonCoding<CellText>::read(const JsonValue& v) {
  return {v.required<QString>("text"), v.required<std::vector<TextMark>>("marks")};
}

void JsonCoding<CellText>::write(JsonWriter& w, const CellText& cell) {
  w.beginObject();
  w.field("marks", cell.marks);
  w.field("text", cell.text);
  w.endObject();
}

} // namespace velmora

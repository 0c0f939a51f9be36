/*
 * Edits the cell grid of a table block in place and converts grids to and from tab-separated text.
 * Each edit checks the block's kind and the indexes, calls normalizeTable() so that cells and cell
 * marks have the same shape, and then changes both alike. Column edits also work on a copy of the
 * presentation, adjust its widths to the new columns and store it at the end.
 */
#include "core/model/SimpleTables.h"

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// Lies within the bounds SimpleTableStyle sets for a point width, so a usable list stays usable
// after an insertion.
constexpr double kInsertedColumnPoints = 160;

bool isTable(const Block& block) {
  return block.kind == BlockKind::table;
}

int rowCount(const Block& block) {
  return int(block.cells.size());
}

// Takes the entry at `from` out and puts it back at `to` of the shortened list.
template <class T>
void moveEntry(std::vector<T>& list, int from, int to) {
  // Moving 0 to 2 in A, B, C, D leaves B, C, D after the erase and gives B, C, A, D.
  T entry = std::move(list[size_t(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(entry));
}

template <class T>
void insertEntry(std::vector<T>& list, int at, T entry) {
  list.insert(list.begin() + at, std::move(entry));
}

// Applies `edit` to every row of cells and, when present, of cell marks.
template <class CellEdit, class MarkEdit>
void editColumns(Block& block, CellEdit cellEdit, MarkEdit markEdit) {
  for (auto& row : block.cells) cellEdit(row);
  if (block.cellMarks)
    for (auto& row : *block.cellMarks) markEdit(row);
}

} // namespace

SimpleTableStyle tableStyle(const Block& block) {
  return block.tablePresentation.value_or(SimpleTableStyle());
}

int tableColumnCount(const Block& block) {
  size_t widest = 1;
  for (const auto& row : block.cells) widest = std::max(widest, row.size());
  return int(widest);
}

void normalizeTable(Block& block) {
  if (!isTable(block)) return;
  // Counted before a row is added; an empty grid counts as 1 column, which the added row of one
  // cell matches.
  const size_t columns = size_t(tableColumnCount(block));
  if (block.cells.empty()) block.cells.push_back({QString()});
  for (auto& row : block.cells) row.resize(columns);
  if (block.cellMarks) {
    auto& marks = *block.cellMarks;
    marks.resize(block.cells.size());
    for (auto& row : marks) row.resize(columns);
  }
}

void insertTableRow(Block& block, int at) {
  // An index equal to the row count appends.
  if (!isTable(block) || at < 0 || at > rowCount(block)) return;
  normalizeTable(block);
  const size_t columns = size_t(tableColumnCount(block));
  insertEntry(block.cells.edit(), at, std::vector<QString>(columns));
  if (block.cellMarks) insertEntry(*block.cellMarks, at, std::vector<std::vector<TextMark>>(columns));
}

void removeTableRow(Block& block, int at) {
  if (!isTable(block) || rowCount(block) < 2 || at < 0 || at >= rowCount(block)) return;
  normalizeTable(block);
  block.cells.erase(block.cells.begin() + at);
  if (block.cellMarks) block.cellMarks->erase(block.cellMarks->begin() + at);
}

void moveTableRow(Block& block, int from, int to) {
  const int rows = rowCount(block);
  if (!isTable(block) || from == to || from < 0 || from >= rows || to < 0 || to >= rows) return;
  normalizeTable(block);
  moveEntry(block.cells.edit(), from, to);
  if (block.cellMarks) moveEntry(*block.cellMarks, from, to);
}

void insertTableColumn(Block& block, int at) {
  // Normalizing pads rows to the widest one, so this count stays valid for the rest of the edit.
  const int columns = tableColumnCount(block);
  if (!isTable(block) || at < 0 || at > columns) return;
  normalizeTable(block);
  SimpleTableStyle style = tableStyle(block);
  // Read while the style still fits the old column count; once the point list has grown, widths()
  // would no longer accept it for this count.
  std::vector<double> fractions = style.widths(columns);
  if (auto points = style.validPointWidths(columns)) {
    insertEntry(*points, at, kInsertedColumnPoints);
    style.columnPointWidths = std::move(points);
  }
  // The new column takes an equal share; readers normalise the sum.
  insertEntry(fractions, at, 1.0 / columns);
  // Without point widths, fractions 0.5 and 0.5 gain another 0.5 and add up to 1.5; widths(3) then
  // returns a third for each column.
  style.columnWidths = std::move(fractions);
  // When the point widths still hold, fractions derived from them replace the ones just stored:
  // 200, 160, 200 gives about 0.357, 0.286, 0.357.
  if (auto points = style.validPointWidths(columns + 1)) style.setPointWidths(std::move(*points));
  editColumns(
      block, [at](auto& row) { insertEntry(row, at, QString()); },
      [at](auto& row) { insertEntry(row, at, std::vector<TextMark>()); });
  block.tablePresentation = std::move(style);
}

void removeTableColumn(Block& block, int at) {
  const int columns = tableColumnCount(block);
  if (!isTable(block) || columns < 2 || at < 0 || at >= columns) return;
  normalizeTable(block);
  SimpleTableStyle style = tableStyle(block);
  std::vector<double> fractions = style.widths(columns);
  // The remaining fractions no longer add up to 1: 0.5, 0.25, 0.25 without the first leaves 0.25
  // twice, which widths() scales to 0.5 each.
  fractions.erase(fractions.begin() + at);
  if (auto points = style.validPointWidths(columns)) {
    points->erase(points->begin() + at);
    style.columnPointWidths = std::move(points);
  }
  style.columnWidths = std::move(fractions);
  if (auto points = style.validPointWidths(columns - 1)) style.setPointWidths(std::move(*points));
  editColumns(
      block, [at](auto& row) { row.erase(row.begin() + at); }, [at](auto& row) { row.erase(row.begin() + at); });
  block.tablePresentation = std::move(style);
}

void moveTableColumn(Block& block, int from, int to) {
  const int columns = tableColumnCount(block);
  if (!isTable(block) || from == to || from < 0 || from >= columns || to < 0 || to >= columns) return;
  normalizeTable(block);
  SimpleTableStyle style = tableStyle(block);
  std::vector<double> fractions = style.widths(columns);
  if (auto points = style.validPointWidths(columns)) {
    moveEntry(*points, from, to);
    style.columnPointWidths = std::move(points);
  }
  moveEntry(fractions, from, to);
  style.columnWidths = std::move(fractions);
  if (auto points = style.validPointWidths(columns)) style.setPointWidths(std::move(*points));
  editColumns(
      block, [from, to](auto& row) { moveEntry(row, from, to); }, [from, to](auto& row) { moveEntry(row, from, to); });
  block.tablePresentation = std::move(style);
}

namespace SimpleTableText {

namespace {

QString withLineFeeds(const QString& text) {
  QString normalized = text;
  // Pairs go first; replacing lone CRs first would turn each CR LF into two line breaks.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(u'\r', u'\n');
  return normalized;
}

// The plain reading used when a quote never closes: the text as it came,
// split at line feeds and tabs only. Nothing of the quoted reading is
// trusted then, its unifying of line breaks included: a CR stays in its
// cell.
TableRows plainSplit(const QString& text) {
  TableRows rows;
  for (const QString& line : text.split(u'\n')) {
    std::vector<QString> row;
    for (const QString& cell : line.split(u'\t')) row.push_back(cell);
    rows.push_back(std::move(row));
  }
  return rows;
}

} // namespace

// Walks the text once, gathering characters into a cell and cells into a row; tabs and line feeds
// end a cell only outside quotes.
TableRows read(const QString& text) {
  const QString normalized = withLineFeeds(text);
  TableRows rows;
  std::vector<QString> row;
  QString cell;
  bool quoted = false;
  const qsizetype size = normalized.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = normalized[i];
    if (quoted) {
      if (c == u'"') {
        // Two quotes in a row stand for one, and the second is skipped; a single one ends the
        // quoted part.
        if (i + 1 < size && normalized[i + 1] == u'"') {
          cell += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += c == u'\n' ? kLineSeparator : c;
      }
    } else if (c == u'"' && cell.isEmpty()) {
      // A quote opens quoting only while the cell is still empty; after other characters, as in
      // 5", it is ordinary text.
      quoted = true;
    } else if (c == u'\t') {
      row.push_back(std::exchange(cell, QString()));
    } else if (c == u'\n') {
      row.push_back(std::exchange(cell, QString()));
      rows.push_back(std::exchange(row, {}));
    } else {
      cell += c;
    }
  }
  // Passes the text as given, since the normalized copy has lost its CRs.
  if (quoted) return plainSplit(text);

  // Cells already in the row mean a tab came after the last line feed, so one more cell follows
  // even if it is empty: A and a tab give two cells.
  if (!row.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  } else if (!(cell.isEmpty() && normalized.endsWith(u'\n'))) {
    // Adds a last line without tabs, or the single empty cell of an empty text.
    rows.push_back({std::move(cell)});
  }
  return rows;
}

QString write(const TableRows& rows) {
  QString text;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) text += u'\n';
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (c > 0) text += u'\t';
      QString cell = rows[r][c];
      // Done before the test below, so that a cell with a line separator gets quoted.
      cell.replace(kLineSeparator, u'\n');
      if (cell.contains(u'\t') || cell.contains(u'\n') || cell.contains(u'"')) {
        cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        text += u'"' + cell + u'"';
      } else {
        text += cell;
      }
    }
  }
  return text;
}

} // namespace SimpleTableText

} // namespace velmora

/*
 * Turns a parsed table into one table block, or into a paragraph of its source lines when a body
 * row has more cells than the table has columns. The source is checked first because the parser
 * drops surplus cells, so the tree no longer shows them. Only a table that passes has its cells
 * read as inline content, with texts and marks gathered side by side.
 */
#include "core/interchange/MarkdownTableReader.h"

#include "core/foundation/Identifiers.h"
#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/InlineAccumulation.h"
#include "core/interchange/MarkdownInlineReader.h"
#include "core/interchange/MarkdownTableCells.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace velmora {

namespace {

// The line from the given UTF-8 column (1-based) on.
QString fromColumn(QStringView line, int column) {
  if (column <= 1) return line.toString();
  const QByteArray utf8 = line.toUtf8();
  // Columns count UTF-8 bytes, not characters: in "é| a" the pipe is at column 3 because "é" takes
  // two bytes. A column past the end gives an empty string.
  return QString::fromUtf8(utf8.sliced(std::min<qsizetype>(column - 1, utf8.size())));
}

// The line without leading container characters (quote markers and
// indentation), at most up to the given column.
QString withoutContainerMarks(QStringView line, int column) {
  // The column limit keeps indentation that lies beyond the table's own start.
  qsizetype i = 0;
  while (i < line.size() && i < column - 1 && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'>')) ++i;
  return line.sliced(i).toString();
}

} // namespace

void readMarkdownTable(MarkdownNode table, std::int64_t indent, MarkdownReadState& state) {
  const int columns = table.tableColumns();
  const int first = table.startLine();
  const int last = table.endLine();
  if (first > 0) {
    const qsizetype lineCount = static_cast<qsizetype>(state.lines.size());
    const qsizetype begin = std::max(0, first - 1);
    const qsizetype end = std::min<qsizetype>(last, lineCount);
    // Rows of a table inside a container start after the container's marks;
    // the parser knows where each row starts.
    const bool contained = table.parent().kind() != MarkdownNodeKind::document;
    std::map<int, int> rowColumns;
    if (contained) {
      // The delimiter row has no node of its own, so its line is not found in this map and loses
      // its container marks by character instead.
      rowColumns[first] = table.startColumn();
      for (MarkdownNode row = table.firstChild(); row; row = row.next())
        rowColumns[row.startLine()] = row.startColumn();
    }
    QStringList slice;
    for (qsizetype i = begin; i < end; ++i) {
      const QStringView line = state.lines[static_cast<std::size_t>(i)];
      if (!contained) {
        slice.push_back(line.toString());
      } else if (const auto found = rowColumns.find(static_cast<int>(i) + 1); found != rowColumns.end()) {
        slice.push_back(fromColumn(line, found->second));
      } else {
        slice.push_back(withoutContainerMarks(line, table.startColumn()));
      }
    }
    // The header and the delimiter row are skipped, and the minimum covers a slice shorter than
    // that. With 2 columns, "| a | b | c |" counts 3 and makes the table uneven; a shorter row
    // does not, as the parser pads it.
    const bool uneven = std::any_of(slice.begin() + std::min<qsizetype>(2, slice.size()), slice.end(),
                                    [columns](const QString& line) { return markdownTableCellCount(line) > columns; });
    if (uneven) {
      state.blocks.push_back(
          Block::make(newIdentifier(), BlockKind::paragraph, slice.join(QChar(0x2028)), {}, false, indent));
      state.record(Adaptations::unevenTables);
      return;
    }
  }

  Block block = Block::make(newIdentifier(), BlockKind::table, {}, {}, false, indent);
  std::vector<std::vector<std::vector<TextMark>>> marks;
  for (MarkdownNode row = table.firstChild(); row; row = row.next()) {
    // Marks are matched to texts by row and cell position, so both lists must grow together, with
    // an empty mark list for an unstyled cell.
    if (row.kind() != MarkdownNodeKind::tableRow) continue;
    std::vector<QString>& texts = block.cells.emplace_back();
    std::vector<std::vector<TextMark>>& rowMarks = marks.emplace_back();
    for (MarkdownNode cell = row.firstChild(); cell; cell = cell.next()) {
      ClipboardInline content = readMarkdownInline(cell, state);
      texts.push_back(std::move(content.text));
      rowMarks.push_back(std::move(content.marks));
    }
  }
  block.cellMarks = std::move(marks);
  state.blocks.push_back(std::move(block));
}

} // namespace velmora

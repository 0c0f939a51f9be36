/*
 * Turns a table element into a block in stages that depend on their order. Rows are first
 * collected as cells with text, marks and a header flag; the header row and column are judged on
 * those rows, then the rows are padded, and the padded column count decides whether the stated
 * widths fit. Last, the cells are moved out into the block's separate grids of texts and marks, so
 * nothing may read them afterwards.
 */
#include "core/interchange/HtmlTableReader.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextTrim.h"
#include "core/interchange/ClipboardDocument.h"
#include "core/interchange/HtmlInlineReader.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Keeps the th flag beside the text, because the element is no longer at hand when the header
// flags are worked out.
struct Cell {
  QString text;
  std::vector<TextMark> marks;
  bool header = false;
};

// Serves as the boundary in the searches below, which keeps the rows and columns of nested tables
// out of the result.
bool isTable(HtmlNode node) {
  return node.is("table");
}
bool isCell(HtmlNode node) {
  return node.is("td") || node.is("th");
}

std::vector<HtmlNode> cellsOf(HtmlNode row) {
  std::vector<HtmlNode> cells;
  for (HtmlNode child : row.elementChildren())
    if (isCell(child)) cells.push_back(child);
  return cells;
}

// Gives one width per column or nothing at all; `percent` has a meaning only when widths are
// returned.
std::optional<std::vector<double>> readWidths(HtmlNode table, std::size_t columns, bool& percent) {
  std::vector<HtmlNode> sources = table.findAll([](HtmlNode n) { return n.is("col"); }, isTable);
  // A count mismatch discards the col elements altogether. The first row must then supply the
  // widths, and if it has fewer cells than the longest row the count check below rejects it too.
  if (sources.size() != columns) {
    const HtmlNode firstRow = table.findFirst([](HtmlNode n) { return n.is("tr"); }, isTable);
    sources = firstRow ? cellsOf(firstRow) : std::vector<HtmlNode>{};
  }
  std::vector<HtmlColumnWidth> widths;
  for (HtmlNode source : sources)
    if (std::optional<HtmlColumnWidth> width = htmlColumnWidth(source)) widths.push_back(*width);
  // Unreadable widths were left out above, so a single one makes the count fall short and the
  // whole set is refused.
  if (widths.size() != columns || widths.empty()) return std::nullopt;
  percent = widths.front().percent;
  std::vector<double> values;
  for (const HtmlColumnWidth& width : widths) {
    // Mixed units cannot be stored together: 50%, 25% and 120px give nothing.
    if (width.percent != percent) return std::nullopt;
    values.push_back(width.value);
  }
  return values;
}

QString trimmedSpacesAndTabs(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  return text.sliced(begin, end - begin).toString();
}

} // namespace

std::optional<HtmlColumnWidth> htmlColumnWidth(HtmlNode source) {
  std::optional<QString> text;
  const QString style = source.attribute("style").toLower();
  for (const QString& declaration : style.split(u';', Qt::SkipEmptyParts)) {
    const qsizetype colon = declaration.indexOf(u':');
    if (colon < 0) continue;
    const QString name = trimmedWhitespace(QStringView(declaration).first(colon));
    const QString value = trimmedWhitespace(QStringView(declaration).sliced(colon + 1));
    // Each later declaration overwrites the earlier one, so the last non-empty width wins. The
    // name must match whole, so max-width is passed over.
    if (name == u"width" && !value.isEmpty()) text = value;
  }
  if (!text) text = source.attribute("width");

  const bool percent = text->endsWith(u'%');
  const bool points = text->endsWith(u"pt");
  QString number = *text;
  for (QStringView unit : {QStringView(u"px"), QStringView(u"pt"), QStringView(u"%")}) {
    if (number.endsWith(unit)) {
      number.chop(unit.size());
      break;
    }
  }
  // Removes the gap left between number and unit: "120 px" loses its unit, then its trailing
  // space, and reads as 120.
  number = trimmedSpacesAndTabs(number);
  bool ok = false;
  const double value = number.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
  // 90pt becomes 90 * 4 / 3 = 120 pixels.
  return HtmlColumnWidth{points ? value * 4 / 3 : value, percent};
}

std::optional<Block> readHtmlTable(HtmlNode table, std::int64_t indent, HtmlReadContext& context) {
  std::vector<std::vector<Cell>> rows;
  for (HtmlNode row : table.findAll([](HtmlNode n) { return n.is("tr"); }, isTable)) {
    std::vector<Cell> cells;
    for (HtmlNode element : cellsOf(row)) {
      const HtmlNode only[] = {element};
      ClipboardInline content = readHtmlInline(only, false, false, context);
      content.trimWhitespace();
      if (element.hasAttribute("rowspan") || element.hasAttribute("colspan")) context.record(Adaptations::mergedCells);
      cells.push_back({std::move(content.text), std::move(content.marks), element.is("th")});
    }
    // Rows without cells are skipped, so the front() calls below find a cell in each row that was
    // kept.
    if (!cells.empty()) rows.push_back(std::move(cells));
  }
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  // Zero columns means that no row was kept; leaving here protects rows.front() below.
  if (columns < 1) return std::nullopt;

  // The header flags look at the cells as written, before padding.
  SimpleTableStyle presentation;
  presentation.headerRow =
      std::all_of(rows.front().begin(), rows.front().end(), [](const Cell& c) { return c.header; });
  // The header row is left out of the column test. A table of only a header row has no body, and
  // so no header column.
  const auto bodyBegin = rows.begin() + (presentation.headerRow ? 1 : 0);
  presentation.headerColumn =
      bodyBegin != rows.end() && std::all_of(bodyBegin, rows.end(), [](const auto& row) { return row.front().header; });

  for (auto& row : rows) row.resize(columns);

  bool percent = false;
  if (std::optional<std::vector<double>> widths = readWidths(table, columns, percent)) {
    if (percent) {
      presentation.columnWidths = std::move(*widths);
    } else {
      for (double& width : *widths)
        width = std::clamp(width, SimpleTableStyle::kMinimumPointWidth, SimpleTableStyle::kMaximumPointWidth);
      presentation.setPointWidths(std::move(*widths));
    }
  }

  Block block;
  block.id = newIdentifier();
  block.kind = BlockKind::table;
  block.indent = indent;
  std::vector<std::vector<std::vector<TextMark>>> marks;
  for (auto& row : rows) {
    std::vector<QString>& texts = block.cells.emplace_back();
    std::vector<std::vector<TextMark>>& rowMarks = marks.emplace_back();
    for (Cell& cell : row) {
      texts.push_back(std::move(cell.text));
      rowMarks.push_back(std::move(cell.marks));
    }
  }
  block.cellMarks = std::move(marks);
  block.tablePresentation = std::move(presentation);
  return block;
}

} // namespace velmora

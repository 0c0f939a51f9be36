// A table block as cell paragraphs: one per cell, row by row, each ended by
// "\n" (also the table's last), all sharing one EditorTextTable.
#include "Velmora/editor/document/TypographyParts.h"
#include "core/foundation/JsonCoding.h"

#include <algorithm>
#include <memory>

namespace velmora {

AttributedText TypographyParts::renderTable(const Block& table, bool afterTable, const TypographyContext& context) {
  std::vector<std::vector<QString>> rows = table.cells;
  if (rows.empty()) rows.push_back({QString()});
  int columns = 1;
  for (const auto& row : rows) columns = std::max(columns, static_cast<int>(row.size()));
  // Without a presentation the first row is a header row and the first
  // column is not a header column: the default style says just that.
  const SimpleTableStyle style = table.tablePresentation.value_or(SimpleTableStyle{});

  auto grid = std::make_shared<EditorTextTable>();
  grid->columns = columns;
  grid->columnWidths = neighbours(context).tableColumnWidths(table, columns, std::max(context.width - 12, 80.0));
  grid->columnWidths.resize(static_cast<std::size_t>(columns), 0);
  grid->margin = 26;
  std::optional<QByteArray> presentation;
  if (table.tablePresentation) {
    if (auto bytes = encodeJson(*table.tablePresentation)) presentation = std::move(*bytes);
  }

  const EditorAttributes base = BlockTypography::attributes(table, afterTable);
  AttributedText result;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < columns; ++c) {
      const auto column = static_cast<std::size_t>(c);
      const QString text = column < rows[r].size() ? withLineSeparators(rows[r][column]) : QString();
      const bool header = (r == 0 && style.headerRow) || (c == 0 && style.headerColumn);
      EditorParagraphStyle paragraph;
      paragraph.lineSpacing = 3;
      paragraph.cell = EditorTableCell{grid, static_cast<int>(r), c, header, grid->columnWidths[column]};
      EditorAttributes attributes = base;
      attributes.set(EditorKey::paragraphStyle, QVariant::fromValue(paragraph));
      attributes.set(EditorKey::font, QVariant::fromValue(EditorFont::system(
                                          16, header ? EditorFont::Weight::semibold : EditorFont::Weight::regular)));
      attributes.set(EditorKey::tableRow, static_cast<qint64>(r));
      attributes.set(EditorKey::tableColumn, static_cast<qint64>(c));
      if (presentation) attributes.set(EditorKey::tablePresentation, *presentation);
      AttributedText cell(text, attributes);
      cell.append(u"\n", attributes);
      if (table.cellMarks && r < table.cellMarks->size() && column < (*table.cellMarks)[r].size())
        BlockTypography::apply((*table.cellMarks)[r][column], cell, text.size(), BlockKind::paragraph, context);
      result.append(cell);
    }
  }
  return result;
}

} // namespace velmora

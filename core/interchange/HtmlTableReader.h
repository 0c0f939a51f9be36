#pragma once
// An HTML <table> to one simple-table block.
//
// - Rows are the table's own <tr> elements (not those of nested tables) that
//   hold at least one <td>/<th> child; each cell is read as inline content
//   (its own tag and style included) and trimmed. A nested table flattens into
//   its cell's text. Rows are padded with empty cells to the longest one.
//   A cell with rowspan or colspan keeps one position and records "merged
//   cells simplified".
// - headerRow: every cell of the first row is a <th>. headerColumn: the rows
//   after the header row (all rows without one) exist and each starts with a
//   <th>.
// - Widths come from the table's <col> elements when there is one per column,
//   else from the cells of its first <tr>; all must be known and share one
//   unit. Percentages are stored as written in columnWidths; pixel and point
//   lengths (points x 4/3) clamped to 40...2000 become point widths.
// - A table without cells gives nothing.

#include "core/interchange/HtmlDom.h"
#include "core/interchange/HtmlReaderContext.h"
#include "core/model/Block.h"

#include <cstdint>
#include <optional>

namespace velmora {

struct HtmlColumnWidth {
  double value = 0;
  bool percent = false;

  friend bool operator==(const HtmlColumnWidth&, const HtmlColumnWidth&) = default;
};

// The table block (with a fresh id) for a <table> element, or nothing.
std::optional<Block> readHtmlTable(HtmlNode table, std::int64_t indent, HtmlReadContext& context);

// The width a <col> or a cell states: the last "width" declaration of its
// style, else its width attribute; "px", "pt" or "%" units or none; a
// positive finite number.
std::optional<HtmlColumnWidth> htmlColumnWidth(HtmlNode source);

} // namespace velmora

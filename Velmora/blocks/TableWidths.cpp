/*
 * Answers which column widths a table shows, from the drag's preview, the kept measurement or a
 * new computation, in that order. tableLayoutBegins() trims what is kept at the start of a layout
 * pass.
 */
#include "Velmora/blocks/TableWidths.h"

#include <QSet>

#include <algorithm>

namespace velmora {

double TableWidths::available(double writingWidth) {
  return std::max(writingWidth - 12, 80.0);
}

std::vector<double> TableWidths::tableColumnWidths(const Block& table, int columns, double available) const {
  std::vector<double> widths;
  if (preview_ && preview_->first == table.id) {
    widths = preview_->second;
  } else if (const auto kept = measurements_.constFind(table.id);
             kept != measurements_.constEnd() && kept->available == available && kept->block == table) {
    widths = kept->widths;
  } else {
    widths = TableLayout::widths(table, available, measure_.function());
    // Stored under the table's id before any resizing below, so a changed table replaces its old
    // entry and a caller's column count never alters what is kept.
    measurements_.insert(table.id, {table, available, widths});
    ++computed_;
  }
  // A count of 0, as shown() passes, takes the widths as they are; otherwise missing columns
  // become 0 wide and extra ones are cut.
  if (columns > 0 && std::ssize(widths) != columns) widths.resize(static_cast<std::size_t>(columns), 0);
  return widths;
}

std::vector<double> TableWidths::shown(const Block& table, double writingWidth) const {
  return tableColumnWidths(table, 0, available(writingWidth));
}

void TableWidths::tableLayoutBegins(std::span<const Block> blocks) const {
  if (measurements_.isEmpty()) return;
  QSet<QString> tables;
  for (const Block& block : blocks)
    if (block.kind == BlockKind::table) tables.insert(block.id);
  measurements_.removeIf([&tables](const auto& entry) { return !tables.contains(entry.key()); });
}

} // namespace velmora

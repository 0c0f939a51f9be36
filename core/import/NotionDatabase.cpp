/*
 * Converts a CSV into table blocks in three passes: parse, bring all rows to one width, then cut
 * the grid. The cutting runs over sections of entries and, within each, over column groups, so one
 * section's groups stand next to each other. Every block begins with the header row, and in a wide
 * table each also repeats column 0. The size limit has to be tested before padding, since padding
 * is what allocates the cells.
 */
#include "core/import/NotionDatabase.h"

#include "core/foundation/Identifiers.h"
#include "core/import/NotionCSV.h"

#include <algorithm>

namespace velmora::NotionImporter {

namespace {

constexpr std::size_t kWideColumns = 9;
constexpr std::size_t kGroupColumns = 5;
constexpr std::size_t kSectionEntries = 50;
// Header plus 51 entries, the first size that needs a second section.
constexpr std::size_t kLongRows = 52;

void lineBreaksToSeparators(QString& field) {
  if (!field.contains(u'\r') && !field.contains(u'\n')) return;
  const QString separator(QChar(0x2028));
  // CR LF has to go first; otherwise the two replacements below would make two separators of it.
  field.replace(QStringLiteral("\r\n"), separator);
  field.replace(QLatin1Char('\r'), separator);
  field.replace(QLatin1Char('\n'), separator);
}

// Each group's column indexes, in order.
std::vector<std::vector<std::size_t>> columnGroups(std::size_t width) {
  std::vector<std::vector<std::size_t>> groups;
  if (width < kWideColumns) {
    std::vector<std::size_t> all(width);
    for (std::size_t i = 0; i < width; ++i) all[i] = i;
    groups.push_back(std::move(all));
    return groups;
  }
  // Starts at 1 because column 0 heads each group. Twelve columns give 0 with 1 to 5, 0 with 6 to
  // 10, and 0 with 11.
  for (std::size_t start = 1; start < width; start += kGroupColumns) {
    std::vector<std::size_t> group{0};
    for (std::size_t column = start; column < std::min(start + kGroupColumns, width); ++column) group.push_back(column);
    groups.push_back(std::move(group));
  }
  return groups;
}

} // namespace

std::expected<NotionDatabaseContent, NotionImportError> convertDatabase(QStringView csv) {
  auto read = NotionCSV::rows(csv);
  if (!read) return std::unexpected(read.error());
  NotionCSV::Rows& rows = *read;

  NotionDatabaseContent content;
  content.adaptations.insert(NotionNotes::database);
  if (rows.empty()) return content;

  std::size_t width = 0;
  for (auto& row : rows) {
    for (QString& field : row) lineBreaksToSeparators(field);
    width = std::max(width, row.size());
  }
  // Dividing avoids the overflow a product could have. At 1,000 columns up to 5,000 rows pass. The
  // width is at least 1 here, because the CSV reader ends a row by adding a field to it.
  if (rows.size() > kMaximumDatabaseCells / width) return std::unexpected(NotionImportError::tooLarge());
  for (auto& row : rows) row.resize(width);

  const auto groups = columnGroups(width);
  const std::size_t count = rows.size();
  // The bound of at least 2 lets a table with just a header run once: start and end are both 1,
  // and the block holds the header alone. With 120 rows the sections are rows 1 to 50, 51 to 100
  // and 101 to 119.
  for (std::size_t start = 1; start < std::max<std::size_t>(count, 2); start += kSectionEntries) {
    const std::size_t end = std::min(start + kSectionEntries, count);
    for (const auto& group : groups) {
      std::vector<std::vector<QString>> cells;
      cells.reserve(end > start ? end - start + 1 : 1);
      // Copies the chosen columns rather than moving them, since the header and column 0 are
      // needed again by later blocks.
      auto cut = [&](const std::vector<QString>& row) {
        std::vector<QString> cellsOfRow;
        cellsOfRow.reserve(group.size());
        for (std::size_t column : group) cellsOfRow.push_back(row[column]);
        cells.push_back(std::move(cellsOfRow));
      };
      cut(rows[0]);
      for (std::size_t row = start; row < end; ++row) cut(rows[row]);
      content.blocks.push_back(
          Block::make(newIdentifier(), BlockKind::table, QString(), {}, false, 0, std::move(cells)));
    }
  }

  if (width >= kWideColumns) content.adaptations.insert(NotionNotes::wideTable);
  if (count >= kLongRows) content.adaptations.insert(NotionNotes::longTable);
  return content;
}

} // namespace velmora::NotionImporter

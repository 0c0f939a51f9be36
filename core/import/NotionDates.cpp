/*
 * Swaps date placeholders in converted blocks for one-character date chips and keeps the text
 * marks aligned. restoreDates() visits block texts and table cells and gives each string, with its
 * own list of marks, to replace(). Since a replacement shortens the text, marks and text have to
 * change together. The other two functions are independent helpers: one builds a placeholder, the
 * other reads a day.
 */
#include "core/import/NotionDates.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace velmora::NotionImporter {

namespace {

void replace(const NotionDateTable& table, QString& text, std::vector<TextMark>& marks) {
  // A plain search spares text without placeholders the regular expression.
  if (!text.contains(QLatin1StringView("VELMORADATE"))) return;
  static const QRegularExpression placeholder(QStringLiteral("VELMORADATE[0-9A-F-]{36}END"));
  std::vector<std::pair<qsizetype, qsizetype>> matches;
  auto found = placeholder.globalMatch(text);
  while (found.hasNext()) {
    const auto match = found.next();
    matches.emplace_back(match.capturedStart(), match.capturedLength());
  }
  // Working from the back keeps the collected offsets of earlier matches valid while the text
  // shrinks.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    const auto [at, length] = *it;
    const auto entry = table.find(text.sliced(at, length));
    if (entry == table.end()) continue;
    const std::int64_t start = at;
    // A placeholder has 11 + 36 + 3 = 50 characters and leaves one behind, so whatever follows
    // moves back by 49.
    const std::int64_t shrink = length - 1;
    std::vector<TextMark> rebuilt;
    rebuilt.reserve(marks.size() + 1);
    for (TextMark mark : marks) {
      const std::int64_t end = mark.start + mark.length;
      if (end <= start) {
        if (mark.length == 0) continue;
      } else if (mark.start >= start + length) {
        mark.start -= shrink;
        if (mark.length == 0) continue;
      } else {
        // The mark overlaps the placeholder. With a placeholder at 20 to 70, a mark over 10 to 80
        // becomes 10 to 31, one over 10 to 40 becomes 10 to 21, and one lying wholly inside
        // becomes 20 to 21, exactly the chip.
        const std::int64_t newStart = std::min(mark.start, start);
        const std::int64_t newEnd = end >= start + length ? end - shrink : start + 1;
        mark.start = newStart;
        mark.length = newEnd - newStart;
      }
      rebuilt.push_back(std::move(mark));
    }
    TextMark chip;
    chip.start = start;
    chip.length = 1;
    chip.dateMention = entry->second;
    rebuilt.push_back(std::move(chip));
    marks = std::move(rebuilt);
    text.replace(at, length, DateMention::character());
  }
}

} // namespace

void restoreDates(const NotionDateTable& table, std::vector<Block>& blocks) {
  if (table.empty()) return;
  for (Block& block : blocks) {
    replace(table, block.text, block.marks);
    for (std::size_t row = 0; row < block.cells.size(); ++row) {
      if (block.cells[row].empty()) continue;
      // Builds one empty mark list per cell, in the shape of the cells, so that the indexing below
      // is valid.
      if (!block.cellMarks) {
        block.cellMarks.emplace();
        for (const auto& cells : block.cells) block.cellMarks->emplace_back(cells.size());
      }
      // Existing marks may cover fewer rows or cells than the table has; they are extended and
      // those present are kept.
      if (block.cellMarks->size() < block.cells.size()) block.cellMarks->resize(block.cells.size());
      auto& rowMarks = (*block.cellMarks)[row];
      if (rowMarks.size() < block.cells[row].size()) rowMarks.resize(block.cells[row].size());
      for (std::size_t cell = 0; cell < block.cells[row].size(); ++cell)
        replace(table, block.cells[row][cell], rowMarks[cell]);
    }
  }
}

QString datePlaceholder(const QString& chipID) {
  return QStringLiteral("VELMORADATE") + chipID + QStringLiteral("END");
}

std::optional<Timestamp> readExportedDay(const QString& value, const QTimeZone& zone) {
  static const QRegularExpression day(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
  if (!day.match(value).hasMatch()) return std::nullopt;
  // The pattern holds only digits; QDate refuses days that do not exist.
  const QDate date(value.first(4).toInt(), value.sliced(5, 2).toInt(), value.sliced(8, 2).toInt());
  if (!date.isValid()) return std::nullopt;
  // Asks the zone for the day's first moment instead of assuming 00:00, which a clock change can
  // skip.
  const QDateTime start = date.startOfDay(zone);
  if (!start.isValid()) return std::nullopt;
  return Timestamp::fromUnixSeconds(static_cast<double>(start.toSecsSinceEpoch()));
}

} // namespace velmora::NotionImporter

/*
 * Checks two steps of reading exported dates: swapping placeholder strings for one-character date
 * chips, in block text and in table cells, and reading a plain day as midnight in a given zone.
 * The tests share two ids and one table from placeholder to mention, so the expected chip marks
 * are built from the same ids. restoreDates edits the blocks in place, so the tests for unchanged
 * blocks compare with a copy taken beforehand.
 */
#include "core/import/NotionDates.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

const QString kChip1 = QStringLiteral("AAAAAAAA-AAAA-5AAA-8AAA-AAAAAAAAAAAA");
const QString kChip2 = QStringLiteral("BBBBBBBB-BBBB-5BBB-8BBB-BBBBBBBBBBBB");

// The fixed time, flag and zone make mentions of the same id equal, so a chip mark built in a test
// matches one restored from table().
DateMention mention(const QString& id) {
  return {id, Timestamp{1000}, false, QStringLiteral("UTC")};
}

TextMark mark(std::int64_t start, std::int64_t length, bool bold = true) {
  TextMark m;
  m.start = start;
  m.length = length;
  m.bold = bold;
  return m;
}

TextMark chip(std::int64_t start, const QString& id) {
  TextMark m;
  m.start = start;
  m.length = 1;
  m.dateMention = mention(id);
  return m;
}

NotionDateTable table() {
  return {{NotionImporter::datePlaceholder(kChip1), mention(kChip1)},
          {NotionImporter::datePlaceholder(kChip2), mention(kChip2)}};
}

// Each placeholder shrinks from 50 characters to 1, so text after it moves back by 49: the second
// one starts at 4 + 50 + 5 = 59 and its chip lands at 10. A mark that covers part of a placeholder
// ends up covering the whole chip: length 6 from 0 becomes 5, and the five letters at 10 become
// the one character at 4.
TEST(NotionDates, PlaceholdersBecomeChipsAndMarksFollow) {
  const QString p1 = NotionImporter::datePlaceholder(kChip1);
  const QString p2 = NotionImporter::datePlaceholder(kChip2);
  const qsizetype n = p1.size();
  ASSERT_EQ(n, 50);
  // "Due " + p1 + " and " + p2 + " end"
  const QString text = QStringLiteral("Due ") + p1 + QStringLiteral(" and ") + p2 + QStringLiteral(" end");
  Block block = Block::make(QStringLiteral("b"), BlockKind::paragraph, text,
                            {
                                mark(0, 6),             // "Due " and the first letters of p1
                                mark(4 + n, 5),         // " and " between the two
                                mark(4 + n + 5 + n, 4), // " end", wholly after both
                                mark(2, 0),             // empty, before: dropped
                                mark(4 + 2 * n + 6, 0), // empty, after: dropped
                                mark(10, 5),            // inside p1
                            });
  std::vector<Block> blocks{block};
  NotionImporter::restoreDates(table(), blocks);
  const QString c = DateMention::character();
  EXPECT_EQ(blocks[0].text, QStringLiteral("Due ") + c + QStringLiteral(" and ") + c + QStringLiteral(" end"));
  EXPECT_EQ(blocks[0].marks,
            (std::vector<TextMark>{mark(0, 5), mark(5, 5), mark(11, 4), mark(4, 1), chip(10, kChip2), chip(4, kChip1)}))
      << "the later chip is handled first, so its mark comes before the earlier one's";
}

TEST(NotionDates, UnknownPlaceholdersStayAndAnEmptyTableChangesNothing) {
  const QString unknown = NotionImporter::datePlaceholder(QStringLiteral("CCCCCCCC-CCCC-5CCC-8CCC-CCCCCCCCCCCC"));
  std::vector<Block> blocks{Block::make(QStringLiteral("b"), BlockKind::paragraph, unknown, {mark(0, 3)})};
  const std::vector<Block> before = blocks;
  NotionImporter::restoreDates(table(), blocks);
  EXPECT_EQ(blocks, before);

  std::vector<Block> tables{Block::make(QStringLiteral("t"), BlockKind::table, {}, {}, false, 0,
                                        {{NotionImporter::datePlaceholder(kChip1)}})};
  const std::vector<Block> untouched = tables;
  // With nothing to look up, the cell marks stay unset too, whereas restoring a date in a table
  // gives every cell a list.
  NotionImporter::restoreDates({}, tables);
  EXPECT_EQ(tables, untouched);
}

TEST(NotionDates, CellsGetChipsAndEveryCellGetsMarks) {
  std::vector<Block> blocks{
      Block::make(QStringLiteral("t"), BlockKind::table, {}, {}, false, 0,
                  {{QStringLiteral("Name"), QStringLiteral("When")},
                   {QStringLiteral("x"), QStringLiteral("on ") + NotionImporter::datePlaceholder(kChip2)}})};
  NotionImporter::restoreDates(table(), blocks);
  const Block& t = blocks[0];
  EXPECT_EQ(t.cells[1][1], QStringLiteral("on ") + DateMention::character());
  // One date is enough to give the marks the shape of the whole table, so the header row gets two
  // empty lists. The chip sits at 3, after the three characters of "on ".
  ASSERT_TRUE(t.cellMarks);
  ASSERT_EQ(t.cellMarks->size(), 2u);
  EXPECT_EQ((*t.cellMarks)[0], (std::vector<std::vector<TextMark>>{{}, {}}));
  EXPECT_EQ((*t.cellMarks)[1][1], (std::vector<TextMark>{chip(3, kChip2)}));
}

TEST(NotionDates, ReadsPlainDaysStrictlyInTheZone) {
  const QTimeZone berlin("Europe/Berlin");
  const auto day = NotionImporter::readExportedDay(QStringLiteral("2024-03-05"), berlin);
  ASSERT_TRUE(day);
  EXPECT_EQ(day->toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0), berlin));
  // Refused are a day that does not exist, a day followed by a time, a two-digit year, a month and
  // day without leading zeros, and empty text.
  for (const char* refused : {"2024-02-30", "2024-03-05T10:00", "24-03-05", "2024-3-5", ""})
    EXPECT_FALSE(NotionImporter::readExportedDay(QString::fromLatin1(refused), berlin)) << refused;
}

} // namespace

/*
 * Checks how a CSV database becomes table blocks, and which notes report that its layout was
 * adapted. Generated cells carry their own row and column, so after a split the tests can tell
 * where each cell came from. Long tables are cut into sections of rows first, and each section
 * into groups of columns; every resulting block repeats the header and the first column it needs
 * to be read alone. The last tests cover the size limit and errors from the CSV reader.
 */
#include "core/import/NotionDatabase.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using Cells = std::vector<std::vector<QString>>;

// A CSV of `rows` rows (header included) and `columns` columns; cell r.c.
QString csv(int rows, int columns) {
  QString text;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c)
      text += (c ? QStringLiteral(",") : QString()) + QStringLiteral("%1.%2").arg(r).arg(c);
    text += QLatin1Char('\n');
  }
  return text;
}

// Recovers the original column numbers from the header cells: "0.7" gives 7. It works only on
// tables made by csv() and needs at least one row.
std::vector<int> firstRowColumns(const Block& block) {
  std::vector<int> columns;
  for (const QString& cell : block.cells.front()) columns.push_back(cell.section(QLatin1Char('.'), 1).toInt());
  return columns;
}

TEST(NotionDatabase, EmptyAndHeaderOnly) {
  const auto empty = NotionImporter::convertDatabase(QString());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->blocks.empty());
  // The database note is there even when the text is empty and no block results.
  EXPECT_EQ(empty->adaptations, std::set<QString>{NotionNotes::database});

  const auto header = NotionImporter::convertDatabase(QStringLiteral("A,B,C"));
  ASSERT_TRUE(header);
  ASSERT_EQ(header->blocks.size(), 1u);
  const Block& table = header->blocks.front();
  EXPECT_EQ(table.kind, BlockKind::table);
  EXPECT_EQ(table.cells, (Cells{{"A", "B", "C"}}));
  EXPECT_TRUE(table.text.isEmpty());
  EXPECT_TRUE(table.marks.empty());
  EXPECT_FALSE(table.cellMarks);
}

TEST(NotionDatabase, PadsShortRowsAndKeepsLineBreaksInCells) {
  // The widest row sets the width, even if it isn't the header: row two has four fields, so the
  // others are padded to four. CR LF, a lone CR and a lone LF each become one line separator
  // (U+2028), so CR LF must not give two.
  const auto content = NotionImporter::convertDatabase(QStringLiteral("a,b\n1,2,3,4\n\"x\r\ny\rz\nw\",5,6\n"));
  ASSERT_TRUE(content);
  ASSERT_EQ(content->blocks.size(), 1u);
  const QString ls(QChar(0x2028));
  EXPECT_EQ(content->blocks[0].cells,
            (Cells{{"a", "b", "", ""}, {"1", "2", "3", "4"}, {"x" + ls + "y" + ls + "z" + ls + "w", "5", "6", ""}}));
}

TEST(NotionDatabase, WideTablesSplitIntoColumnGroups) {
  struct Case {
    int columns;
    std::vector<std::vector<int>> groups;
    bool wideNote;
  };
  // Up to eight columns stay in one table. Beyond that the first group takes six, and each later
  // one repeats column 0 and adds up to five: 12 columns give 6, then 5 new ones, then the last.
  for (const Case& c : {
           Case{8, {{0, 1, 2, 3, 4, 5, 6, 7}}, false},
           Case{9, {{0, 1, 2, 3, 4, 5}, {0, 6, 7, 8}}, true},
           Case{12, {{0, 1, 2, 3, 4, 5}, {0, 6, 7, 8, 9, 10}, {0, 11}}, true},
       }) {
    const auto content = NotionImporter::convertDatabase(csv(3, c.columns));
    ASSERT_TRUE(content);
    ASSERT_EQ(content->blocks.size(), c.groups.size()) << c.columns;
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
      EXPECT_EQ(firstRowColumns(content->blocks[g]), c.groups[g]) << c.columns;
      EXPECT_EQ(content->blocks[g].cells.size(), 3u);
    }
    EXPECT_EQ(content->adaptations.contains(NotionNotes::wideTable), c.wideNote) << c.columns;
  }
}

TEST(NotionDatabase, LongTablesSplitIntoSectionsOfFifty) {
  // The header counts as a row, so 51 rows are 50 entries and still fit one section.
  const auto fiftyOne = NotionImporter::convertDatabase(csv(51, 3));
  ASSERT_TRUE(fiftyOne);
  ASSERT_EQ(fiftyOne->blocks.size(), 1u);
  EXPECT_EQ(fiftyOne->blocks[0].cells.size(), 51u);
  EXPECT_FALSE(fiftyOne->adaptations.contains(NotionNotes::longTable));

  const auto fiftyTwo = NotionImporter::convertDatabase(csv(52, 3));
  ASSERT_TRUE(fiftyTwo);
  ASSERT_EQ(fiftyTwo->blocks.size(), 2u);
  // Entry 51 is alone in the second section, below a repeated header.
  EXPECT_EQ(fiftyTwo->blocks[1].cells, (Cells{{"0.0", "0.1", "0.2"}, {"51.0", "51.1", "51.2"}}));
  EXPECT_TRUE(fiftyTwo->adaptations.contains(NotionNotes::longTable));

  // 100 entries and 12 columns: sections first, column groups within each.
  const auto large = NotionImporter::convertDatabase(csv(101, 12));
  ASSERT_TRUE(large);
  ASSERT_EQ(large->blocks.size(), 6u);
  // Two sections of 50 entries times three column groups make six blocks. i / 3 is the section and
  // i % 3 the group: block 4 starts with entry 51 and ends at column 10.
  for (std::size_t i = 0; i < 6; ++i) {
    const Block& block = large->blocks[i];
    EXPECT_EQ(block.cells.size(), 51u);
    EXPECT_EQ(block.cells[0][0], QStringLiteral("0.0")) << "each section starts with its part of the header";
    EXPECT_EQ(block.cells[1][0], i < 3 ? QStringLiteral("1.0") : QStringLiteral("51.0"));
    EXPECT_EQ(firstRowColumns(block).back(), std::vector<int>({5, 10, 11})[i % 3]);
  }
  EXPECT_EQ(large->adaptations,
            (std::set<QString>{NotionNotes::database, NotionNotes::wideTable, NotionNotes::longTable}));
}

TEST(NotionDatabase, OneWideRowCannotBlowUpTheTable) {
  // 1,000 fields in the header and 5,001 entries: padded, 5,002,000 cells.
  QString text = QStringLiteral(",").repeated(999) + QLatin1Char('\n') + QStringLiteral("a\n").repeated(5'001);
  const auto refused = NotionImporter::convertDatabase(text);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), NotionImportError::tooLarge());
}

TEST(NotionDatabase, ReaderErrorsPassThrough) {
  const auto content = NotionImporter::convertDatabase(QStringLiteral("a,\"b"));
  ASSERT_FALSE(content);
  EXPECT_EQ(content.error().description(), QStringLiteral("This CSV ends inside a quoted value."));
}

} // namespace

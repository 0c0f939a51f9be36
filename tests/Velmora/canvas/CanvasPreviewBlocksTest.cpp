// What a card's preview draws of its blocks (the caps that keep a canvas of
// long writing light) and how it reads to assistive technology.
#include "Velmora/canvas/CanvasPreviewBlocks.h"

#include "core/foundation/Graphemes.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

Block block(BlockKind kind, QString text, bool checked = false) {
  Block made = Block::make(QStringLiteral("B") + text.left(8), kind, std::move(text));
  made.checked = checked;
  return made;
}

// Every cell holds the same text with one mark spanning all of it, so any cut of the text has to
// shorten the mark as well.
Block table(std::size_t rows, std::size_t cells, qsizetype cellLength) {
  Block made = block(BlockKind::table, QString());
  made.cells.edit().assign(rows, std::vector<QString>(cells, QString(cellLength, u'c')));
  // The marks are nested as row, cell, then list of marks, in the same shape as the cells, so one
  // row and cell index serves both.
  made.cellMarks = std::vector<std::vector<std::vector<TextMark>>>(
      rows, std::vector<std::vector<TextMark>>(cells, {TextMark{0, cellLength, true}}));
  return made;
}

TEST(CanvasPreviewBlocks, TrailingEmptyParagraphsGoAndTwelveBlocksStay) {
  // Six blocks go in. The three empty ones at the end go and the one between "One" and "Two"
  // stays, which leaves three. Dropping empty endings does not count as omitting writing.
  const CanvasPreviewBlocks trimmed = CanvasPreviewBlocks::of(
      {block(BlockKind::paragraph, "One"), block(BlockKind::paragraph, ""), block(BlockKind::paragraph, "Two"),
       block(BlockKind::paragraph, ""), block(BlockKind::paragraph, ""), block(BlockKind::paragraph, "")},
      false);
  ASSERT_EQ(trimmed.blocks.size(), 3u) << "an empty paragraph between two stays";
  EXPECT_EQ(trimmed.blocks.back().text, QStringLiteral("Two"));
  EXPECT_FALSE(trimmed.omitted);
  // The first block is never dropped, even when empty.
  EXPECT_EQ(CanvasPreviewBlocks::of({block(BlockKind::paragraph, "")}, false).blocks.size(), 1u);

  // Thirteen blocks is one more than the cap. Each holds a number as text, so trimming empty
  // endings cannot explain the count of twelve.
  std::vector<Block> many;
  for (int i = 0; i < 13; ++i) many.push_back(block(BlockKind::paragraph, QString::number(i)));
  const CanvasPreviewBlocks capped = CanvasPreviewBlocks::of(many, false);
  EXPECT_EQ(capped.blocks.size(), 12u);
  EXPECT_TRUE(capped.omitted);
  // With the last block gone exactly twelve remain, and a full preview that lost nothing must not
  // report an omission.
  many.pop_back();
  EXPECT_FALSE(CanvasPreviewBlocks::of(many, false).omitted);
  // The same twelve blocks fit, so the flag here comes from the second argument alone.
  EXPECT_TRUE(CanvasPreviewBlocks::of(many, true).omitted) << "the caller said the writing goes on";
}

TEST(CanvasPreviewBlocks, LongTextIsCutAtTwoThousandFourHundredCharactersWithItsMarks) {
  // 2,399 letters, then a family emoji of seven code units and more text:
  // the cut keeps the emoji whole, as the 2,400th character.
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  // The emoji is three surrogate pairs and two joiners, eight code units but one character. The
  // kept text is therefore 2,400 characters and 2,407 code units long.
  Block long_ = block(BlockKind::paragraph, QString(2399, u'a') + family + QStringLiteral(" and more"));
  // Mark positions count code units. The first mark runs from 2390 to 2420 and must end at 2407,
  // the second starts at 2410 and goes, and the third lies wholly inside.
  long_.marks = {TextMark{2390, 30, true}, TextMark{2410, 3, false, true}, TextMark{0, 5, false, false, true}};
  const CanvasPreviewBlocks cut = CanvasPreviewBlocks::of({long_}, false);
  ASSERT_EQ(cut.blocks.size(), 1u);
  const Block& shown = cut.blocks.front();
  EXPECT_EQ(graphemeCount(shown.text), 2400);
  EXPECT_TRUE(shown.text.endsWith(family));
  EXPECT_TRUE(cut.omitted);
  // A mark past the cut goes; one across it ends with the text.
  ASSERT_EQ(shown.marks.size(), 2u);
  // The surviving marks keep their order, so index 1 is the mark that was given third.
  EXPECT_EQ(shown.marks[0].start + shown.marks[0].length, shown.text.size());
  EXPECT_EQ(shown.marks[1].length, 5);

  // A text of exactly the limit comes back whole and unflagged.
  const Block exact = block(BlockKind::paragraph, QString(2400, u'b'));
  const CanvasPreviewBlocks whole = CanvasPreviewBlocks::of({exact}, false);
  EXPECT_EQ(whole.blocks.front().text, exact.text);
  EXPECT_FALSE(whole.omitted);
}

TEST(CanvasPreviewBlocks, TablesKeepSixteenRowsOfEightCellsOfTwoHundredFortyCharacters) {
  struct Case {
    std::size_t rows, cells;
    qsizetype length;
    bool omitted;
  };
  // The first case sits on all three limits, the next three each pass one limit by one, and the
  // last passes all of them.
  for (const Case& c : {Case{16, 8, 240, false}, Case{17, 8, 240, true}, Case{16, 9, 240, true}, Case{16, 8, 241, true},
                        Case{40, 20, 500, true}}) {
    const CanvasPreviewBlocks shown = CanvasPreviewBlocks::of({table(c.rows, c.cells, c.length)}, false);
    const Block& kept = shown.blocks.front();
    EXPECT_EQ(shown.omitted, c.omitted) << c.rows << "×" << c.cells << "×" << c.length;
    ASSERT_EQ(kept.cells.size(), std::min<std::size_t>(c.rows, 16));
    ASSERT_TRUE(kept.cellMarks);
    // The outer sizes are asserted before the loop because it indexes the marks by the row numbers
    // of the cells.
    ASSERT_EQ(kept.cellMarks->size(), kept.cells.size());
    for (std::size_t row = 0; row < kept.cells.size(); ++row) {
      ASSERT_EQ(kept.cells[row].size(), std::min<std::size_t>(c.cells, 8));
      ASSERT_EQ((*kept.cellMarks)[row].size(), kept.cells[row].size());
      for (std::size_t cell = 0; cell < kept.cells[row].size(); ++cell) {
        EXPECT_EQ(kept.cells[row][cell].size(), std::min<qsizetype>(c.length, 240));
        // A cell of 500 letters is cut to 240, and its mark must shrink from 500 to 240 with it.
        EXPECT_EQ((*kept.cellMarks)[row][cell].front().length, kept.cells[row][cell].size());
      }
    }
  }
}

TEST(CanvasPreviewBlocks, TheLabelReadsEachBlockAndSaysWhichTasksAreDone) {
  // A task without text is read as its state alone, with no colon after it.
  EXPECT_EQ(
      canvasPreviewLabel({block(BlockKind::heading1, "Moving"), block(BlockKind::todo, "Pack books", true),
                          block(BlockKind::todo, "Book the van"), block(BlockKind::todo, "", true),
                          block(BlockKind::paragraph, "Then rest.")}),
      QStringLiteral("Moving\nCompleted task: Pack books\nIncomplete task: Book the van\nCompleted task\nThen rest."));
  // An empty list and a single empty paragraph read the same, as the writing prompt.
  EXPECT_EQ(canvasPreviewLabel({}), QStringLiteral("Write a thought\u2026"));
  EXPECT_EQ(canvasPreviewLabel({block(BlockKind::paragraph, "")}), QStringLiteral("Write a thought\u2026"));
}

} // namespace
} // namespace velmora

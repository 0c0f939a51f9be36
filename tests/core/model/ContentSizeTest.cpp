// How much the editor lays out at once: long text blocks split (at a space,
// marks following), what a thought shows of itself, and a library whose long
// paragraphs are split where they are listed.
#include "core/model/ContentSize.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using contentSize::kLongestParagraph;

TextMark boldFrom(std::int64_t start, std::int64_t length) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  mark.bold = true;
  return mark;
}

TEST(ContentSize, LongTextBlocksSplitAtASpaceWithTheirMarks) {
  // 7,000 letters, a space, 7,000 letters, a space, 1,000: split after each space.
  const QString text = QString(7000, u'a') + u' ' + QString(7000, u'b') + u' ' + QString(1000, u'c');
  Block quote = Block::make(QStringLiteral("Q"), BlockKind::quote, text, {boldFrom(6990, 20)}, false, 2);
  const std::vector<Block> split = contentSize::splittingLongParagraphs({quote});
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].id, QStringLiteral("Q"));
  EXPECT_EQ(split[0].text, QString(7000, u'a') + u' ');
  EXPECT_EQ(split[1].text, QString(7000, u'b') + u' ' + QString(1000, u'c'));
  EXPECT_NE(split[1].id, QStringLiteral("Q"));
  EXPECT_EQ(split[1].kind, BlockKind::quote);
  EXPECT_EQ(split[1].indent, 2);
  ASSERT_EQ(split[0].marks.size(), 1u);
  EXPECT_EQ(split[0].marks[0].start, 6990);
  EXPECT_EQ(split[0].marks[0].length, 11);
  ASSERT_EQ(split[1].marks.size(), 1u);
  EXPECT_EQ(split[1].marks[0].start, 0);
  EXPECT_EQ(split[1].marks[0].length, 9);
  EXPECT_TRUE(split[1].marks[0].bold);
  QString joined;
  for (const Block& piece : split) joined += piece.text;
  EXPECT_EQ(joined, text);
}

TEST(ContentSize, WithoutASpaceTheCutFallsAtTheLimitButNeverInsideAPair) {
  // A pair of surrogates straddles the limit.
  QString text = QString(kLongestParagraph - 1, u'x') + QString::fromUcs4(U"\U0001F600") + QString(50, u'y');
  Block todo = Block::make(QStringLiteral("T"), BlockKind::todo, text);
  const std::vector<Block> split =
      contentSize::splittingLongParagraphs({todo, Block::make("P", BlockKind::paragraph, "short")});
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[0].text.size(), kLongestParagraph - 1);
  EXPECT_EQ(split[1].text, QString::fromUcs4(U"\U0001F600") + QString(50, u'y'));
  EXPECT_EQ(split[1].kind, BlockKind::paragraph) << "a task isn't repeated";
  EXPECT_EQ(split[2].text, QStringLiteral("short"));

  // A table keeps its cells whatever their length; exactly the limit stays whole.
  const Block table = Block::make("B", BlockKind::table, QString(), {}, false, 0, {{QString(20000, u'z')}});
  const Block exact = Block::make("E", BlockKind::paragraph, QString(kLongestParagraph, u'e'));
  EXPECT_EQ(contentSize::splittingLongParagraphs({table, exact}).size(), 2u);
}

// Pasted text keeps the limit in the paragraph it lands in, counting the
// text already before the caret and after the selection: the paste starts a
// paragraph of its own when the room left has no space in its second half.
TEST(ContentSize, PastedTextKeepsTheLimitInTheParagraphItJoins) {
  struct Case {
    const char* name;
    QString text;
    contentSize::Surroundings around;
    std::vector<qsizetype> paragraphs; // the lengths of the paragraphs made, surroundings included
  };
  const QString words = QString(QStringLiteral("word ")).repeated(3000); // 15,000 units
  const std::vector<Case> cases = {
      {"letters after 6,574 letters", QString(11550, u'x'), {6574, 0}, {6574, 10000, 1550}},
      {"9,999 letters after 9,999", QString(9999, u'x'), {9999, 0}, {9999, 9999}},
      {"three letters into a full paragraph", QStringLiteral("abc"), {10000, 0}, {10000, 3}},
      {"words fill the room first", words, {3000, 0}, {10000, 8000}},
      {"what follows goes on alone", QString(6000, u'x'), {0, 5000}, {6000, 5000}},
      {"a short text fits between", QString(100, u'x'), {4000, 5000}, {9100}},
      {"a paragraph already too long", QString(10, u'x'), {12000, 0}, {12000, 10}},
      {"lines each keep the limit",
       QString(9000, u'x') + u'\n' + QString(9000, u'y'),
       {2000, 2000},
       {2000, 9000, 9000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString broken = contentSize::breakingLongLines(c.text, c.around);
    QStringList lines = broken.split(u'\n');
    std::vector<qsizetype> lengths;
    for (int i = 0; i < lines.size(); ++i)
      lengths.push_back(lines[i].size() + (i == 0 ? c.around.before : 0) +
                        (i + 1 == lines.size() ? c.around.after : 0));
    EXPECT_EQ(lengths, c.paragraphs);
    QString joined = broken;
    joined.remove(u'\n');
    QString original = c.text;
    EXPECT_EQ(joined, original.remove(u'\n'));
  }

  // Thirty pastes of 9,999 letters at the end of one paragraph never make
  // a paragraph longer than the limit.
  qsizetype last = 0;
  for (int paste = 0; paste < 30; ++paste) {
    const QStringList lines = contentSize::breakingLongLines(QString(9999, u'x'), {last, 0}).split(u'\n');
    EXPECT_LE(last + lines.front().size(), kLongestParagraph);
    for (const QString& line : lines) EXPECT_LE(line.size(), kLongestParagraph);
    last = lines.size() == 1 ? last + lines.front().size() : lines.back().size();
  }
}

// Blocks pasted into a paragraph: the first joins the text before the caret,
// the last the text after the selection; the first piece keeps its id.
TEST(ContentSize, PastedBlocksKeepTheLimitInTheParagraphsTheyJoin) {
  const std::vector<Block> pasted{Block::make("H", BlockKind::paragraph, QString(8000, u'h')),
                                  Block::make("P", BlockKind::paragraph, QString(9000, u'p'))};
  const std::vector<Block> split = contentSize::splittingLongParagraphs(pasted, {5000, 3000});
  ASSERT_EQ(split.size(), 4u);
  EXPECT_EQ(split[0].id, QStringLiteral("H"));
  EXPECT_EQ(split[0].text, QString()) << "the first block starts after the caret's paragraph";
  EXPECT_EQ(split[1].text, QString(8000, u'h'));
  EXPECT_EQ(split[2].id, QStringLiteral("P"));
  EXPECT_EQ(split[2].text, QString(9000, u'p'));
  EXPECT_EQ(split[3].text, QString()) << "what follows the selection goes on in a paragraph of its own";
  EXPECT_EQ(contentSize::splittingLongParagraphs(pasted, {2000, 1000}).size(), 2u);
}

// Marks cost a step as characters do: of paragraphs of a hundred characters
// and ten marks each, a step takes half as many as of plain ones.
TEST(ContentSize, AStepCountsMarksAsCharacters) {
  const std::vector<Block> shown{Block::make("A", BlockKind::paragraph, "a")};
  std::vector<Block> plain = shown;
  std::vector<Block> marked = shown;
  for (int i = 0; i < 10; ++i) {
    Block block = Block::make(QString::number(i), BlockKind::paragraph, QString(100, u'n'));
    plain.push_back(block);
    for (int m = 0; m < 10; ++m) {
      TextMark mark;
      mark.start = m * 10;
      mark.length = 5;
      mark.bold = true;
      block.marks.push_back(mark);
    }
    marked.push_back(std::move(block));
  }
  EXPECT_EQ(contentSize::layoutWeight(marked[1]).characters, 100 + 10 * contentSize::kCharactersPerMark);
  EXPECT_EQ(contentSize::added(shown, marked).characters, 10 * (100 + 10 * contentSize::kCharactersPerMark));
  EXPECT_EQ(contentSize::stepToward(shown, plain, 1000).size(), 1u + 10u);
  EXPECT_EQ(contentSize::stepToward(shown, marked, 1000).size(), 1u + 5u);
}

// A change that adds much text shows in steps: the blocks already shown
// stay, the new ones join in order as far as the budget goes (one at least).
TEST(ContentSize, ALargeChangeShowsInStepsOfNewText) {
  const std::vector<Block> shown{Block::make("A", BlockKind::paragraph, "a"),
                                 Block::make("Z", BlockKind::paragraph, "z")};
  std::vector<Block> target{Block::make("A", BlockKind::paragraph, QString(500, u'a'))};
  for (int i = 0; i < 5; ++i)
    target.push_back(Block::make(QString::number(i), BlockKind::paragraph, QString(400, u'n')));
  target.push_back(shown.back());
  EXPECT_EQ(contentSize::addedText(shown, target), 499 + 5 * 400);

  std::vector<Block> step = contentSize::stepToward(shown, target, 900);
  ASSERT_EQ(step.size(), 4u);
  EXPECT_EQ(step[0], target[0]);
  EXPECT_EQ(step[1].id, QStringLiteral("0"));
  EXPECT_EQ(step[2].id, QStringLiteral("1"));
  EXPECT_EQ(step[3].id, QStringLiteral("Z"));
  step = contentSize::stepToward(step, target, 100);
  EXPECT_EQ(step.size(), 5u) << "one new block at least";
  step = contentSize::stepToward(step, target, 900);
  EXPECT_EQ(step, target);
}

// Thousands of short blocks cost Qt a paragraph each: a step takes as many
// new blocks and table cells as its budget allows, whatever their text.
TEST(ContentSize, ManyShortBlocksShowInStepsOfBlocksAndCells) {
  const std::vector<Block> shown{Block::make("A", BlockKind::paragraph, "a")};
  std::vector<Block> target = shown;
  for (int i = 0; i < 10; ++i) target.push_back(Block::make(QString::number(i), BlockKind::paragraph, "n"));
  target.push_back(Block::make("T", BlockKind::table, "", {}, false, 0, {{"h1", "h2"}, {"a", "b"}}));
  EXPECT_EQ(contentSize::added(shown, target), (contentSize::Weight{10 + 6, 11, 4}));
  EXPECT_EQ(contentSize::added(target, target), contentSize::Weight{});

  const contentSize::Weight budget{1000, 4, 3};
  std::vector<Block> step = contentSize::stepToward(shown, target, budget);
  ASSERT_EQ(step.size(), 5u) << "four blocks";
  EXPECT_EQ(step[4].id, QStringLiteral("3"));
  step = contentSize::stepToward(step, target, budget);
  step = contentSize::stepToward(step, target, budget);
  ASSERT_EQ(step.size(), 12u) << "the last two paragraphs and the table's first row";
  EXPECT_EQ(step[11].cells, (std::vector<std::vector<QString>>{{"h1", "h2"}}));
  step = contentSize::stepToward(step, target, budget);
  EXPECT_EQ(step, target);
}

// A table too large for a step shows a step's worth of rows at a time, its
// marks cut with them, the blocks after it waiting until it is whole.
TEST(ContentSize, ALargeTableShowsItsRowsInSteps) {
  const std::vector<Block> shown{Block::make("A", BlockKind::paragraph, "a")};
  std::vector<std::vector<QString>> rows;
  std::vector<std::vector<std::vector<TextMark>>> marks;
  for (int row = 0; row < 10; ++row) {
    rows.push_back({QString::number(row), "b", "c"});
    marks.push_back({{boldFrom(0, 1)}, {}, {}});
  }
  std::vector<Block> target = shown;
  target.push_back(Block::make("T", BlockKind::table, "", {}, false, 0, rows, marks));
  target.push_back(Block::make("Z", BlockKind::paragraph, "after"));

  const contentSize::Weight budget{1000, 200, 7};
  std::vector<std::size_t> shownRows;
  std::vector<Block> step = shown;
  while (step != target) {
    step = contentSize::stepToward(step, target, budget);
    ASSERT_GE(step.size(), 2u);
    const Block& table = step[1];
    ASSERT_EQ(table.cells.size(), table.cellMarks->size());
    EXPECT_EQ(table.cells.front(), rows.front());
    EXPECT_EQ(step.size() == 3, table.cells.size() == rows.size()) << "the paragraph after waits for the last rows";
    shownRows.push_back(table.cells.size());
    ASSERT_LT(shownRows.size(), 10u);
  }
  EXPECT_EQ(shownRows, (std::vector<std::size_t>{2, 4, 6, 8, 10}));

  // A table shown otherwise than as its first rows comes whole.
  std::vector<Block> other = target;
  other[1].cells = std::vector<std::vector<QString>>{{"x", "y", "z"}};
  other[1].cellMarks.reset();
  other.pop_back();
  EXPECT_EQ(contentSize::stepToward(other, target, budget), target);
}

TEST(ContentSize, AThoughtShowsTheBlocksBeforeTheFirstThatDoesntFit) {
  std::vector<Block> blocks;
  for (int i = 0; i < 250; ++i)
    blocks.push_back(Block::make(QString::number(i), BlockKind::paragraph, QString(kLongestParagraph, u'w')));
  const contentSize::ShownPart part = contentSize::shownPart(blocks);
  EXPECT_EQ(part.blocks.size(), 200u) << "two million characters";
  EXPECT_EQ(part.leftOut, 50u);
  EXPECT_EQ(part.cut, 0u);
  EXPECT_EQ(contentSize::weigh(blocks), (contentSize::Weight{2'500'000, 250, 0}));

  std::vector<std::vector<QString>> rows(1000, std::vector<QString>(6, QStringLiteral("c")));
  const std::vector<Block> tables{Block::make("S", BlockKind::paragraph, "before"),
                                  Block::make("T", BlockKind::table, QString(), {}, false, 0, rows)};
  EXPECT_EQ(contentSize::shownPart(tables).blocks.size(), 1u) << "6,000 cells";
  EXPECT_EQ(contentSize::shownPart(std::vector<Block>(10'001, Block::make("x", BlockKind::divider, ""))).blocks.size(),
            10'000u);
  EXPECT_TRUE(contentSize::shownPart(tables).blocks.front() == tables.front());
  EXPECT_TRUE(contentSize::shownPart({tables.front()}).whole());
}

// A paragraph longer than the limit shows its first piece, its marks cut
// with it, and the blocks after it still show.
TEST(ContentSize, ALongParagraphShowsItsFirstPieceAndTheBlocksAfterIt) {
  const QString text = QString(9000, u'a') + u' ' + QString(3'000'000, u'b');
  const std::vector<Block> blocks{Block::make("L", BlockKind::quote, text, {boldFrom(8990, 100)}),
                                  Block::make("A", BlockKind::paragraph, "after")};
  const contentSize::ShownPart part = contentSize::shownPart(blocks);
  ASSERT_EQ(part.blocks.size(), 2u);
  EXPECT_EQ(part.cut, 1u);
  EXPECT_EQ(part.leftOut, 0u);
  EXPECT_EQ(part.blocks[0].text, QString(9000, u'a') + u' ');
  ASSERT_EQ(part.blocks[0].marks.size(), 1u);
  EXPECT_EQ(part.blocks[0].marks[0].length, 11);
  EXPECT_EQ(part.blocks[1], blocks[1]);
}

TEST(ContentSize, ALibrarysLongParagraphsAreSplitWhereTheirThoughtListsThem) {
  Collection library;
  const ContentRef kept = addThought(library, QStringLiteral("Short"), Timestamp{1});
  const ContentRef holder = addThought(library, QStringLiteral("Long"),
                                       {Block::make("A", BlockKind::paragraph, "first"),
                                        Block::make("L", BlockKind::paragraph, QString(25000, u'l')),
                                        Block::make("Z", BlockKind::paragraph, "last")},
                                       Timestamp{1});
  const Collection before = library;
  EXPECT_EQ(contentSize::splitLongParagraphs(library, Timestamp{2}), 1);
  const std::vector<Block> shown = content(library, holder);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].id, QStringLiteral("A"));
  EXPECT_EQ(shown[1].id, QStringLiteral("L"));
  EXPECT_EQ(shown[4].id, QStringLiteral("Z"));
  for (const Block& block : shown) EXPECT_LE(block.text.size(), kLongestParagraph);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ASSERT_TRUE(library.blockLocations->contains(shown[i].id));
    EXPECT_EQ(velmora::testing::foundLocation(library, shown[i].id).index, std::int64_t(i));
  }
  EXPECT_TRUE(library.trashBlocks.empty());
  EXPECT_EQ(content(library, kept), content(before, kept));
  EXPECT_EQ(contentSize::splitLongParagraphs(library, Timestamp{3}), 0) << "once is enough";

  // A thought with more characters than show at once is never split.
  const ContentRef huge = addThought(
      library, QStringLiteral("Huge"),
      {Block::make("H", BlockKind::paragraph, QString(2'000'001, u'h')), Block::make("B", BlockKind::paragraph, "b")},
      Timestamp{4});
  const Collection unsplit = library;
  EXPECT_EQ(contentSize::splitLongParagraphs(library, Timestamp{5}), 0);
  EXPECT_EQ(content(library, huge), content(unsplit, huge));
}

} // namespace
} // namespace velmora

// How much the editor lays out at once: long text blocks split (at a space,
// marks following), what a thought shows of itself, and a library whose long
// paragraphs are split where they are listed.
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/model/ContentSize.h"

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
  const std::vector<Block> split = contentSize::splittingLongParagraphs({todo, Block::make("P", BlockKind::paragraph, "short")});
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

TEST(ContentSize, AThoughtShowsTheBlocksBeforeTheFirstThatDoesntFit) {
  std::vector<Block> blocks;
  for (int i = 0; i < 250; ++i)
    blocks.push_back(Block::make(QString::number(i), BlockKind::paragraph, QString(kLongestParagraph, u'w')));
  EXPECT_EQ(contentSize::shownCount(blocks), 200u) << "two million characters";
  EXPECT_EQ(contentSize::weigh(blocks), (contentSize::Weight{2'500'000, 250, 0}));

  std::vector<std::vector<QString>> rows(1000, std::vector<QString>(6, QStringLiteral("c")));
  const std::vector<Block> tables{Block::make("S", BlockKind::paragraph, "before"),
                                  Block::make("T", BlockKind::table, QString(), {}, false, 0, rows)};
  EXPECT_EQ(contentSize::shownCount(tables), 1u) << "6,000 cells";
  EXPECT_EQ(contentSize::shownCount(std::vector<Block>(10'001, Block::make("x", BlockKind::divider, ""))), 10'000u);
}

TEST(ContentSize, ALibrarysLongParagraphsAreSplitWhereTheirThoughtListsThem) {
  Collection library;
  const ContentRef kept = addThought(library, QStringLiteral("Short"), Timestamp{1});
  const ContentRef holder = addThought(
      library, QStringLiteral("Long"),
      {Block::make("A", BlockKind::paragraph, "first"), Block::make("L", BlockKind::paragraph, QString(25000, u'l')),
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
    const BlockLocation* located = library.blockLocations->find(shown[i].id);
    ASSERT_NE(located, nullptr);
    EXPECT_EQ(located->index, std::int64_t(i));
  }
  EXPECT_TRUE(library.trashBlocks.empty());
  EXPECT_EQ(content(library, kept), content(before, kept));
  EXPECT_EQ(contentSize::splitLongParagraphs(library, Timestamp{3}), 0) << "once is enough";
}

} // namespace
} // namespace velmora

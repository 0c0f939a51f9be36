/*
 * Checks the text search over a list of blocks. Text is folded for comparison, and mentions are
 * searched by the words they read as, yet every match is reported as a start and length in the
 * stored text. Much of the testing is therefore about mapping a hit in the folded or expanded text
 * back to stored positions, including the flat positions used for tables.
 */
#include "core/model/WritingFind.h"

#include <gtest/gtest.h>

using namespace velmora;
using WritingFind::Match;

namespace {

// The single character that stands in the stored text for a mention; a mark of length 1 at its
// position says what it reads as.
const QString kChip = QString(QChar(0xFFFC));

TextMark linkChip(qsizetype at, QString url, std::optional<QString> title = std::nullopt) {
  TextMark mark;
  mark.start = at;
  mark.length = 1;
  mark.linkMention = LinkMention{std::move(url), std::move(title)};
  return mark;
}

Block block(QString id, BlockKind kind, QString text, std::vector<TextMark> marks = {}) {
  return Block::make(std::move(id), kind, std::move(text), std::move(marks));
}

std::vector<Match> find(const std::vector<Block>& blocks, const QString& query) {
  return WritingFind::matches(blocks, query);
}

TEST(WritingFind, IgnoresCaseAndDiacriticsInStoredPositions) {
  struct Case {
    const char* name;
    QString text;
    QString query;
    std::vector<TextRange> ranges;
  };
  // Positions count UTF-16 units of the stored text. The decomposed accent is a unit of its own,
  // so "ab" covers three. The sharp s folds to "ss" but is one stored unit, hence {4, 1}, and
  // searching it for "s" gives one match, not two. The emoji takes two units, which puts x at 2.
  const Case cases[] = {
      {"precomposed", QStringLiteral("Abc \u00E1bc"), "ab", {{0, 2}, {4, 2}}},
      {"decomposed", QStringLiteral("a\u0301b"), "AB", {{0, 3}}},
      {"query with accents", QStringLiteral("resume"), QStringLiteral("R\u00C9SUM\u00C9"), {{0, 6}}},
      {"expanding letter", QStringLiteral("Stra\u00DFe"), "ss", {{4, 1}}},
      {"one match inside one letter", QStringLiteral("\u00DF"), "s", {{0, 1}}},
      {"no overlap", "aaaa", "aa", {{0, 2}, {2, 2}}},
      {"after an astral character", QStringLiteral("\U0001F600x"), "x", {{2, 1}}},
      {"blank query", "a b", " ", {}},
      {"empty query", "a", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<Match> expected;
    for (const TextRange& range : c.ranges) expected.push_back({QStringLiteral("p"), range});
    EXPECT_EQ(find({block("p", BlockKind::paragraph, c.text)}, c.query), expected) << c.name;
  }
  EXPECT_TRUE(find({}, "a").empty());
}

TEST(WritingFind, ChipsAreFoundByWhatTheyRead) {
  // The label depends on the locale, so the query below is built from the same label instead of a
  // fixed text.
  DateMention date{QStringLiteral("D"), Timestamp{782000000}, true, QStringLiteral("UTC")};
  TextMark dateMark;
  dateMark.start = 2;
  dateMark.length = 1;
  dateMark.dateMention = date;
  const QString url = QStringLiteral("https://example.com/page");
  struct Case {
    const char* name;
    QString text;
    std::vector<TextMark> marks;
    QString query;
    std::vector<TextRange> ranges;
  };
  // A chip takes one stored position however long it reads, so two hits inside "papa" give a
  // single {1, 1}. A match may also cross its edge: "bc" covers the letter b and the chip after
  // it. A link reads as more than its title, which is why its address and a closing parenthesis
  // can be matched. Without a mention, the chip is matched as the plain character it is.
  const Case cases[] = {
      {"date by its label", "a " + kChip + " z", {dateMark}, date.label(QLocale()), {{2, 1}}},
      {"a label holding the query twice", "x" + kChip, {linkChip(1, url, QStringLiteral("papa"))}, "pa", {{1, 1}}},
      {"a link by its address", kChip, {linkChip(0, url, QStringLiteral("Title"))}, "example", {{0, 1}}},
      {"from text into a label", "ab" + kChip + "z", {linkChip(2, url, QStringLiteral("cd"))}, "bc", {{1, 2}}},
      {"from a label into text", kChip + "z", {linkChip(0, url, QStringLiteral("cd"))}, ")z", {{0, 2}}},
      {"after a chip", kChip + "Title", {linkChip(0, url, QStringLiteral("Title"))}, "title", {{0, 1}, {1, 5}}},
      {"a second mark at the chip is not read",
       kChip,
       {linkChip(0, QStringLiteral("first")), linkChip(0, QStringLiteral("second"))},
       "second",
       {}},
      {"a mark without a mention", kChip, {TextMark{0, 1}}, kChip, {{0, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<Match> expected;
    for (const TextRange& range : c.ranges) expected.push_back({QStringLiteral("p"), range});
    EXPECT_EQ(find({block("p", BlockKind::paragraph, c.text, c.marks)}, c.query), expected) << c.name;
  }
}

TEST(WritingFind, TablesUseFlatCellCoordinates) {
  Block table = Block::make("t", BlockKind::table, QString(), {}, false, 0, {{"a", "bb"}, {"c"}, {"d" + kChip}});
  // Marks are held by row, then by cell, and start within their own cell: the chip is at 1 in its
  // cell but at 9 in the table.
  table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{}, {}, {{linkChip(1, "u", QStringLiteral("Ex"))}}};
  const std::vector<Block> blocks{table};
  // One position separates neighbouring cells: a is at 0, bb starts at 2, and c follows at 2 + 2 +
  // 1 = 5.
  EXPECT_EQ(find(blocks, "a"), (std::vector<Match>{{"t", {0, 1}}}));
  EXPECT_EQ(find(blocks, "bb"), (std::vector<Match>{{"t", {2, 2}}}));
  EXPECT_EQ(find(blocks, "c"), (std::vector<Match>{{"t", {5, 1}}}));
  // The filler cell after c takes one position: d starts at 8.
  EXPECT_EQ(find(blocks, "d"), (std::vector<Match>{{"t", {8, 1}}}));
  EXPECT_EQ(find(blocks, "ex"), (std::vector<Match>{{"t", {9, 1}}}));
}

TEST(WritingFind, SearchesTextKindsOnlyAndCodeAsStored) {
  std::vector<Block> blocks;
  // These blocks hold the very text searched for, so they would show up if their kind were not
  // skipped.
  for (BlockKind kind : {BlockKind::divider, BlockKind::image, BlockKind::video, BlockKind::audio, BlockKind::file,
                         BlockKind::pdf, BlockKind::bookmark, BlockKind::equation, BlockKind::contents})
    blocks.push_back(block("embedded", kind, "find me"));
  // In code the chip is not read as its title, so "find me" does not match here, while the stored
  // character itself is found at 5.
  blocks.push_back(block("code", BlockKind::code, "find " + kChip, {linkChip(5, "u", QStringLiteral("me"))}));
  blocks.push_back(block("todo", BlockKind::todo, "Find me"));
  blocks.push_back(block("quote", BlockKind::quote, "find me, find me"));
  // Matches follow the order of the blocks, then the position within each. The second hit in the
  // quote starts at 9, after the nine characters of "find me, ".
  EXPECT_EQ(find(blocks, "find me"), (std::vector<Match>{{"todo", {0, 7}}, {"quote", {0, 7}}, {"quote", {9, 7}}}));
  EXPECT_EQ(find(blocks, kChip), (std::vector<Match>{{"code", {5, 1}}}));
}

} // namespace

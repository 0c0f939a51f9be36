// The find bar's rules that need no widget: what fills the field, the
// count, which match is active, stepping, keeping a match across a change,
// and the matches placed in the text for painting.
#include "Velmora/editor/find/FindRules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using WritingFind::Match;

TEST(FindRules, OnlyAShortSelectionWithinOneLineFillsTheField) {
  struct Case {
    QString selected;
    bool fills;
  };
  const Case cases[] = {
      {"word", true},
      {"", false},
      {QString(256, u'a'), true},
      {QString(257, u'a'), false},
      {"two\nparagraphs", false},
      {QStringLiteral("a chip \uFFFC here"), false},
      {QStringLiteral("line\u2028break"), true},
  };
  for (const Case& c : cases) {
    const std::optional<QString> field = FindRules::prefill(c.selected);
    EXPECT_EQ(field.has_value(), c.fills) << c.selected.left(20).toStdString();
    if (field) {
      EXPECT_EQ(*field, c.selected);
    }
  }
}

TEST(FindRules, TheCountReadsThePositionAmongAllMatches) {
  EXPECT_EQ(FindRules::countText("word", 2, 12), "3 of 12");
  EXPECT_EQ(FindRules::countText("word", 0, 1), "1 of 1");
  EXPECT_EQ(FindRules::countText("word", 0, 0), "No matches");
  EXPECT_EQ(FindRules::countText("", 0, 0), "");
}

// Matches in blocks A (position 0), B (1) and C (2).
const std::vector<Match> kFindRulesMatches = {
    {"A", {2, 3}}, {"A", {10, 3}}, {"B", {0, 3}}, {"C", {4, 3}}, {"C", {9, 3}}};
const QHash<QString, qsizetype> kFindRulesPositions = {{"A", 0}, {"B", 1}, {"C", 2}};

TEST(FindRules, TheActiveMatchIsTheFirstAtOrAfterTheStart) {
  struct Case {
    std::optional<ReadingAnchor> start;
    qsizetype active;
  };
  const Case cases[] = {
      {std::nullopt, 0},              // no selection: the first in the writing
      {ReadingAnchor{"A", 0, 2}, 0},  // exactly on a match
      {ReadingAnchor{"A", 0, 3}, 1},  // inside the first: the next
      {ReadingAnchor{"A", 0, 11}, 2}, // after A's matches: B's
      {ReadingAnchor{"C", 2, 5}, 4},
      {ReadingAnchor{"C", 2, 10}, 0}, // none after: the first
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindRules::firstFrom(kFindRulesMatches, kFindRulesPositions, c.start), c.active)
        << (c.start ? c.start->blockID.toStdString() + " " + std::to_string(c.start->offset) : "none");
  // A block the editor no longer has counts as the first.
  const std::vector<Match> stray = {{"gone", {0, 1}}, {"B", {0, 1}}};
  EXPECT_EQ(FindRules::firstFrom(stray, kFindRulesPositions, ReadingAnchor{"A", 0, 5}), 1);
  EXPECT_EQ(FindRules::firstFrom({}, kFindRulesPositions, std::nullopt), 0);
}

TEST(FindRules, SteppingWrapsAtBothEnds) {
  EXPECT_EQ(FindRules::stepped(0, 1, 5), 1);
  EXPECT_EQ(FindRules::stepped(4, 1, 5), 0);
  EXPECT_EQ(FindRules::stepped(0, -1, 5), 4);
  EXPECT_EQ(FindRules::stepped(0, 1, 1), 0);
  EXPECT_EQ(FindRules::stepped(3, 1, 0), 0);
}

TEST(FindRules, AChangeKeepsTheActiveMatchWhileItExists) {
  const std::vector<Match> after = {{"A", {2, 3}}, {"C", {4, 3}}, {"C", {9, 3}}};
  // Still there: it stays active, wherever it moved in the list.
  EXPECT_EQ(FindRules::keptActive(Match{"C", {9, 3}}, 4, after), 2);
  // Gone: the same index, or the last one.
  EXPECT_EQ(FindRules::keptActive(Match{"B", {0, 3}}, 1, after), 1);
  EXPECT_EQ(FindRules::keptActive(Match{"B", {0, 3}}, 7, after), 2);
  EXPECT_EQ(FindRules::keptActive(std::nullopt, 3, {}), 0);
}

TEST(FindRules, MatchesArePlacedInTheTextAndFoundByPosition) {
  // A at 0..19, B hidden (folded away), C at 30..49 but too short for its
  // second match.
  const auto blockRange = [](const QString& id) -> std::optional<TextRange> {
    if (id == "A") return TextRange{0, 20};
    if (id == "C") return TextRange{30, 10};
    return std::nullopt;
  };
  const std::vector<FindRules::PlacedMatch> placed = FindRules::placed(kFindRulesMatches, blockRange);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].range, (TextRange{2, 3}));
  EXPECT_EQ(placed[1].range, (TextRange{10, 3}));
  EXPECT_EQ(placed[2].range, (TextRange{34, 3}));
  EXPECT_EQ(placed[2].index, 3);

  struct Case {
    qsizetype from, to;
    std::vector<qsizetype> indices;
  };
  const Case cases[] = {
      {0, 100, {0, 1, 3}}, {5, 10, {}}, {4, 11, {0, 1}}, {12, 35, {1, 3}}, {13, 34, {}}, {37, 90, {}}, {36, 37, {3}},
  };
  for (const Case& c : cases) {
    std::vector<qsizetype> found;
    for (const FindRules::PlacedMatch& match : FindRules::meeting(placed, c.from, c.to)) found.push_back(match.index);
    EXPECT_EQ(found, c.indices) << c.from << ".." << c.to;
  }
}

} // namespace
} // namespace velmora

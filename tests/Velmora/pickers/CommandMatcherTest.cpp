/*
 * Pins how a typed slash query is scored against a command's alias, and how those scores turn into
 * the list the user moves through. An exact match scores 0, looser kinds of match score in higher
 * thousands, and no match is nullopt rather than a large number. The matcher is built from the
 * query once and then asked about an alias. The selection takes a new query through update, which
 * refilters the block kinds and picks the first result, and move then shifts that pick within the
 * results.
 */
#include "Velmora/pickers/SlashCommandMatcher.h"
#include "Velmora/pickers/SlashCommandSelection.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

struct MatcherCase {
  const char16_t* query;
  const char16_t* alias;
  // Empty means the alias must not match at all, which differs from 0, the score of an exact
  // match.
  std::optional<int> score;
};

TEST(SlashCommandMatcher, ScoresEveryTier) {
  // The thousands give the tier and the rest ranks matches inside it: "ul" begins at character 1
  // of "bulleted list", so it scores 3000 + 1.
  const MatcherCase cases[] = {
      {u"h1", u"h1", 0},
      {u"HEADING", u"heading 1", 1000},
      {u"Héading", u"heading 1", 1000},
      {u"He\u0301ading", u"heading 1", 1000}, // the accent decomposed
      {u"1", u"heading level 1", 2000},
      {u"bul list", u"bulleted list", 2000},
      {u"do list", u"to-do list", 2000},
      {u"list", u"to-do list", 2000},
      {u"ul", u"bulleted list", 3001},
      {u"h1", u"heading 1", 4025},
      {u"heding", u"heading 1", 4006},
      {u"lvl", u"heading level 1", 4067},
      {u"tabel", u"table", 5000},
      {u"haeding", u"heading 1", 5001},
      {u"tabel", u"simple table", 5006},
      // A close word inside a name more than 40 characters longer: capped.
      {u"tabel", u"table xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 5040},
      // Numbers must agree.
      {u"h12", u"heading 1", std::nullopt},
      {u"heading 12", u"heading 1", std::nullopt},
      {u"h2", u"heading 1", std::nullopt},
      {u"h2", u"heading level 2", 4045},
      // Single characters stop after the word tier; three after in-order.
      {u"x", u"text", std::nullopt},
      {u"tqb", u"table", std::nullopt},
      {u"zzzz", u"table", std::nullopt},
  };
  for (const MatcherCase& c : cases) {
    const SlashCommandMatcher matcher{QStringView(c.query)};
    EXPECT_EQ(matcher.score(QStringView(c.alias)), c.score)
        << QString::fromUtf16(c.query).toStdString() << " / " << QString::fromUtf16(c.alias).toStdString();
  }
}

TEST(SlashCommandMatcher, CountsOffsetsInUserPerceivedCharacters) {
  // "कि" is one character of two UTF-16 units (a letter and a spacing
  // vowel sign, both letters): the query stands at character 1, not unit 2.
  const SlashCommandMatcher matcher{u"ab"};
  // Counted in UTF-16 units, "ab" would begin at 2 and score 3002.
  EXPECT_EQ(matcher.score(u"\u0915\u093Fab"), 3001);
  // A query character never matches half of a cluster.
  const SlashCommandMatcher partial{u"\u0915b"};
  // The query's bare letter equals the first unit of the alias's cluster but not the whole
  // cluster, so even in-order matching has to refuse it.
  EXPECT_EQ(partial.score(u"\u0915\u093Fb"), std::nullopt);
}

TEST(SlashCommandMatcher, WordsAndBlankness) {
  EXPECT_EQ(SlashCommandMatcher::words(u"To-do list"), (QStringList{"to", "do", "list"}));
  EXPECT_EQ(SlashCommandMatcher::words(u"Heading 1"), (QStringList{"heading", "1"}));
  // A letter followed by a digit is not a word border, so "h1" stays whole.
  EXPECT_EQ(SlashCommandMatcher::words(u"h1"), QStringList{"h1"});

  // The two flags are not opposites: "-" is not empty, yet has no characters to match with.
  const struct {
    const char16_t* query;
    bool characters;
    bool empty;
  } blank[] = {{u"", false, true}, {u"  \n", false, true}, {u"-", false, false}, {u"h", true, false}};
  for (const auto& c : blank) {
    const SlashCommandMatcher matcher{QStringView(c.query)};
    EXPECT_EQ(matcher.hasCharacters(), c.characters);
    EXPECT_EQ(matcher.isEmpty(), c.empty);
  }
}

TEST(SlashCommandMatcher, HostileQueriesMatchWithoutFailing) {
  const QString longQuery(10000, u'a');
  const QString mixed = QStringLiteral("\U0001F600\u05E9\u05DC\u05D5\u05DD e\u0301\u0301 \u200D!!");
  for (const QString& query : {longQuery, mixed, QStringLiteral("!!!"), QString(5000, u'\u0301')}) {
    const SlashCommandMatcher matcher(query);
    SlashCommandSelection selection;
    selection.update(query);
    // Only a query of this sort, like "-" above, has a result to check. For the others it is
    // enough that matching finishes.
    if (!matcher.hasCharacters() && !matcher.isEmpty()) {
      EXPECT_TRUE(selection.results.empty());
    }
  }
}

TEST(SlashCommandSelection, FiltersRanksAndMoves) {
  SlashCommandSelection selection;
  EXPECT_EQ(selection.results.size(), 21u);
  EXPECT_EQ(selection.selected, BlockKind::paragraph);

  const struct {
    const char16_t* query;
    std::vector<BlockKind> results;
  } cases[] = {
      {u"h1", {BlockKind::heading1}},
      {u"h2", {BlockKind::heading2}},
      {u"h3", {BlockKind::heading3}},
      {u"head", {BlockKind::heading1, BlockKind::heading2, BlockKind::heading3}},
      {u"-", {}},
  };
  // One selection serves all the cases, so each update must replace the previous results and pick.
  // The last case leaves it empty, and the blank query below must then bring the full list back.
  for (const auto& c : cases) {
    selection.update(QString::fromUtf16(c.query));
    EXPECT_EQ(selection.results, c.results) << QString::fromUtf16(c.query).toStdString();
    EXPECT_EQ(selection.selected, c.results.empty() ? std::nullopt : std::optional<BlockKind>(c.results.front()));
  }
  // A blank query keeps every kind.
  selection.update(QStringLiteral(" "));
  EXPECT_EQ(selection.results.size(), 21u);

  // Moving clamps at both ends.
  selection.move(-1);
  EXPECT_EQ(selection.selected, BlockKind::paragraph);
  selection.move(100);
  EXPECT_EQ(selection.selected, BlockKind::contents);
  selection.move(1);
  EXPECT_EQ(selection.selected, BlockKind::contents);
  // With no results there is nothing to clamp to, so moving must leave the pick unset.
  selection.update(QStringLiteral("-"));
  selection.move(1);
  EXPECT_EQ(selection.selected, std::nullopt);
}

} // namespace
} // namespace velmora

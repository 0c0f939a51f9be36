// Where the composer may add a task and when: the offered thoughts of a
// workspace in card order, and the add rule over read-only, blank drafts
// and the chosen destination.
#include "Velmora/store/TaskComposerRules.h"

#include "core/foundation/Timestamp.h"
#include "core/model/ContentReplacement.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace task_composer_rules_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

// The two flags are set apart because a card can be kept and still be turned down as a destination
// for being a suggestion.
Card card(const ContentRef& ref, bool kept, bool suggested = false) {
  Card made;
  made.ref = ref;
  made.kept = kept;
  made.suggested = suggested;
  return made;
}

// Workspace W holds a card for each reason to be turned down, next to two thoughts that qualify.
// The thoughts are added first because the cards are made from the ids that come back.
struct ComposerLibrary {
  ComposerLibrary() {
    a = addThought(library, q("A"), Timestamp{1}).rawID;
    b = addThought(library, q("B"), Timestamp{1}).rawID;
    suggestedOnly = addThought(library, q("S"), Timestamp{1}).rawID;
    unkept = addThought(library, q("U"), Timestamp{1}).rawID;
    trashed = addThought(library, q("T"), Timestamp{1}).rawID;
    // The thought is copied, marked trashed and set back under its id. It still exists in the
    // library, so its card fails on the trashed mark, unlike MISSING, which has no thought at all.
    Thought gone = *library.thoughts.find(trashed);
    gone.trashed = Timestamp{2};
    library.thoughts.set(trashed, gone);
    ManualClock clock(Timestamp{1});
    // B comes first, A near the end and B once more last, so the result B, A shows that card order
    // wins over the order of adding and that a repeat is dropped.
    library.workspaces.set(
        q("W"),
        Workspace::make(q("W"), q("Plan"), std::nullopt,
                        {card(ContentRef::thought(b), true), card(ContentRef::thought(suggestedOnly), true, true),
                         card(ContentRef::thought(unkept), false), card(ContentRef::block(q("X")), true),
                         card(ContentRef::thought(trashed), true), card(ContentRef::thought(q("MISSING")), true),
                         card(ContentRef::thought(a), true), card(ContentRef::thought(b), true)},
                        clock));
    library.workspaces.set(q("EMPTY"), Workspace::make(q("EMPTY"), q("Nothing"), std::nullopt, {}, clock));
  }
  Collection library;
  QString a, b, suggestedOnly, unkept, trashed;
};

TEST(TaskComposerRules, DestinationsAreKeptThoughtCardsInCardOrderEachOnce) {
  const ComposerLibrary fixture;
  // Of the eight cards the suggested, unkept, block, trashed and missing ones fall out and the
  // second B adds nothing, which leaves B and A.
  EXPECT_EQ(composerDestinations(fixture.library, q("W")), (std::vector<QString>{fixture.b, fixture.a}));
  EXPECT_TRUE(composerDestinations(fixture.library, std::nullopt).empty()) << "no workspace limit";
  EXPECT_TRUE(composerDestinations(fixture.library, q("GONE")).empty()) << "missing workspace";
  EXPECT_TRUE(composerDestinations(fixture.library, q("EMPTY")).empty());
}

TEST(TaskComposerRules, AddingNeedsWritingTextAndAnOfferedDestination) {
  const ComposerLibrary fixture;
  const std::optional<QString> none;
  struct Case {
    const char* name;
    ComposerDraft draft;
    bool expected;
  };
  // Each draft gives read-only, text, workspace limit and destination in that order. With no limit
  // the destination is not checked, so GONE does not stop the add.
  const std::vector<Case> cases = {
      {"no limit, any text", {false, q("call Ann"), none, none}, true},
      {"no limit ignores a leftover destination", {false, q("x"), none, q("GONE")}, true},
      {"read-only", {true, q("call Ann"), none, none}, false},
      {"empty", {false, q(""), none, none}, false},
      {"spaces, tabs and line breaks only", {false, q(" \t\r\n\u2028 \u00A0"), none, none}, false},
      {"limit without a destination", {false, q("x"), q("W"), none}, false},
      {"limit with an offered thought", {false, q("x"), q("W"), fixture.a}, true},
      {"limit with a suggested card's thought", {false, q("x"), q("W"), fixture.suggestedOnly}, false},
      {"limit with a trashed thought", {false, q("x"), q("W"), fixture.trashed}, false},
      {"limit with no eligible cards", {false, q("x"), q("EMPTY"), fixture.a}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(composerCanAdd(fixture.library, c.draft), c.expected) << c.name;
}

TEST(TaskComposerRules, AStaleDestinationIsDroppedAndHalfPointsAreIgnored) {
  const ComposerLibrary fixture;
  EXPECT_EQ(composerKeptDestination(fixture.library, q("W"), fixture.a), fixture.a);
  EXPECT_EQ(composerKeptDestination(fixture.library, q("W"), fixture.unkept), std::nullopt);
  // With no workspace limit there is no list to choose from, so even a thought that W offers is
  // dropped.
  EXPECT_EQ(composerKeptDestination(fixture.library, std::nullopt, fixture.a), std::nullopt);

  // A rise of 0.4 and a drop of exactly 0.5 are ignored while a rise of 1 counts, so half a point
  // is still too little.
  EXPECT_FALSE(heightChangeMatters(80, 80.4));
  EXPECT_FALSE(heightChangeMatters(80, 79.5));
  EXPECT_TRUE(heightChangeMatters(80, 81));
  EXPECT_TRUE(heightChangeMatters(0, 32));
}

} // namespace task_composer_rules_test

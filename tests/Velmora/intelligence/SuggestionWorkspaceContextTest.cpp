// What a workspace canvas is about: which cards count, how their writing and
// titles are laid out, and what the fingerprint follows.

#include "Velmora/intelligence/SuggestionWorkspaceContext.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include "core/model/Collection.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using testing::addThought;
using testing::textBlock;

// Derives suggested from kept, so a scene card is in exactly one of the two states. The remaining
// fields keep whatever Card gives them by default.
Card contextCard(ContentRef ref, bool kept) {
  Card card;
  card.ref = std::move(ref);
  card.kept = kept;
  card.suggested = !kept;
  return card;
}

// T1 "Packing" (two blocks), T2 untitled with B3, T4 untitled and blank, T5
// only suggested; the workspace keeps T1 then B3 and has the user's title.
struct ContextScene {
  Collection library;
  Workspace workspace;

  // B2 sits beside B3 in T2 but no card names it, so its text turning up in a context would mean
  // that a kept block drags in its whole thought. T4 and T5 are there for the tests that need
  // blank writing or a card that is not kept.
  ContextScene() {
    addThought(library, "T1", "Packing", 1, {textBlock("B1", "Pack boxes")});
    addThought(library, "T2", "", 2, {textBlock("B2", "Movers"), textBlock("B3", "Call the movers")});
    // The text is whitespace with a line feed inside. It counts as no writing, yet it has to come
    // through unchanged in the laid-out text, so trimming it would break the expected strings
    // below.
    addThought(library, "T4", "", 3, {textBlock("B4", "  \n ")});
    addThought(library, "T5", "Elsewhere", 4, {textBlock("B5", "Not kept")});
    workspace.id = "W1";
    workspace.title = "Moving";
    // This flag turns the title into the purpose. With it off the purpose is empty, whatever the
    // title says.
    workspace.manualTitle = true;
    workspace.cards = {contextCard(ContentRef::thought("T1"), true), contextCard(ContentRef::block("B3"), true),
                       contextCard(ContentRef::thought("T5"), false)};
  }

  // Builds the context afresh from the current state on each call, so a test changes the workspace
  // or library first and calls this afterwards.
  SuggestionWorkspaceContext context() const { return {workspace, library}; }
};

TEST(SuggestionWorkspaceContext, KeptCardsInOrderWithTheirReferencesAndTitles) {
  const ContextScene scene;
  const SuggestionWorkspaceContext context = scene.context();
  EXPECT_EQ(context.purpose, "Moving");
  // Each kept card gives its kind and id on one line and its text below, with a blank line between
  // cards. T1 becomes "t:T1\nPack boxes". Titles are left out here, which is why renaming a
  // thought cannot move the fingerprint.
  EXPECT_EQ(context.writing, "t:T1\nPack boxes\n\nb:B3\nCall the movers");
  // A block has no generated title: its preview names it.
  EXPECT_EQ(context.searchText, "Packing\nPack boxes\n\nCall the movers\nCall the movers");
  EXPECT_TRUE(context.hasWriting);
  // A fixed digest pins the exact bytes that are hashed. The comparison below would still pass if
  // the layout changed for both sides alike; this one would fail.
  EXPECT_EQ(context.fingerprint, "c972ec3314eed9494f76e6293eef41d6eb7f8a1d159e557892d2dbd60d9f8dca");
  EXPECT_EQ(context.fingerprint, SuggestionWorkspaceContext::fingerprintOf(context.purpose, context.writing));
}

TEST(SuggestionWorkspaceContext, Fixtures) {
  struct Case {
    const char* name;
    std::function<void(ContextScene&)> change;
    QString purpose;
    QString writing;
    QString searchText;
    bool hasWriting;
  };
  // The hasWriting column is about the kept cards taken together. T4 alone gives false although
  // the writing string is not empty, while the blank B4 beside T1 and B3 leaves it true.
  const std::vector<Case> cases{
      {"no cards", [](ContextScene& s) { s.workspace.cards.clear(); }, "Moving", "", "", false},
      {"no kept card",
       [](ContextScene& s) {
         // The cards stay on the canvas, and the result must still equal that of a canvas without
         // cards.
         for (Card& card : s.workspace.cards) card.kept = false;
       },
       "Moving", "", "", false},
      {"generated title is no purpose", [](ContextScene& s) { s.workspace.manualTitle = false; }, "",
       "t:T1\nPack boxes\n\nb:B3\nCall the movers", "Packing\nPack boxes\n\nCall the movers\nCall the movers", true},
      {"chosen title kept exactly as stored", [](ContextScene& s) { s.workspace.title = " Moving out "; },
       " Moving out ", "t:T1\nPack boxes\n\nb:B3\nCall the movers",
       "Packing\nPack boxes\n\nCall the movers\nCall the movers", true},
      {"cards swapped", [](ContextScene& s) { std::swap(s.workspace.cards[0], s.workspace.cards[1]); }, "Moving",
       "b:B3\nCall the movers\n\nt:T1\nPack boxes", "Call the movers\nCall the movers\n\nPacking\nPack boxes", true},
      {"kept thought trashed",
       [](ContextScene& s) {
         // Works on a copy and stores it back under the same id. The card for T1 stays kept, so it
         // is the thought's trashed state alone that takes it out of the context.
         Thought thought = *s.library.thoughts.find("T1");
         thought.trashed = Timestamp{9};
         s.library.thoughts.set("T1", thought);
       },
       "Moving", "b:B3\nCall the movers", "Call the movers\nCall the movers", true},
      {"kept block missing", [](ContextScene& s) { s.workspace.cards[1].ref = ContentRef::block("gone"); }, "Moving",
       "t:T1\nPack boxes", "Packing\nPack boxes", true},
      {"only blank writing kept",
       [](ContextScene& s) { s.workspace.cards = {contextCard(ContentRef::thought("T4"), true)}; }, "Moving",
       "t:T4\n  \n ", "Untitled thought\n  \n ", false},
      {"blank block beside writing",
       [](ContextScene& s) { s.workspace.cards.push_back(contextCard(ContentRef::block("B4"), true)); }, "Moving",
       "t:T1\nPack boxes\n\nb:B3\nCall the movers\n\nb:B4\n  \n ",
       "Packing\nPack boxes\n\nCall the movers\nCall the movers\n\nUntitled thought\n  \n ", true},
  };
  for (const Case& c : cases) {
    // A fresh scene for each row keeps one change from leaking into the next.
    ContextScene scene;
    c.change(scene);
    const SuggestionWorkspaceContext context = scene.context();
    EXPECT_EQ(context.purpose, c.purpose) << c.name;
    EXPECT_EQ(context.writing, c.writing) << c.name;
    EXPECT_EQ(context.searchText, c.searchText) << c.name;
    EXPECT_EQ(context.hasWriting, c.hasWriting) << c.name;
    // The digest is computed from the expected strings in the table, not from the context's own,
    // so nothing besides purpose and writing may enter it.
    EXPECT_EQ(context.fingerprint, SuggestionWorkspaceContext::fingerprintOf(c.purpose, c.writing)) << c.name;
    // The variant without search text must agree with the full context in everything else. Copying
    // the one omitted field across lets a single equality check cover the rest.
    SuggestionWorkspaceContext lean = SuggestionWorkspaceContext::withoutSearchText(scene.workspace, scene.library);
    EXPECT_TRUE(lean.searchText.isEmpty()) << c.name;
    lean.searchText = context.searchText;
    EXPECT_EQ(lean, context) << c.name;
  }
}

// The purpose and the writing are joined by a line feed that stays even when the writing is empty.
// First "Moving\n" is hashed; with the manual title off the purpose goes too and a lone "\n"
// remains.
TEST(SuggestionWorkspaceContext, EmptyContextHashesThePurposeAndOneLineFeed) {
  ContextScene scene;
  scene.workspace.cards.clear();
  EXPECT_EQ(scene.context().fingerprint, "12dc4c14d2a043d197eeeb16b59696f780de6a6651b50193f2335acc48c1b364");
  scene.workspace.manualTitle = false;
  EXPECT_EQ(scene.context().fingerprint, "01ba4719c80b6fe911b091a7c05124b64eeece964e09c058ef8f9805daca546b");
}

TEST(SuggestionWorkspaceContext, WhatTheFingerprintFollows) {
  struct Case {
    const char* name;
    std::function<void(ContextScene&)> change;
    // The two flags are independent: renaming the kept thought T1 changes the search text but not
    // the fingerprint, and renaming the workspace does the reverse.
    bool fingerprintChanges;
    bool searchTextChanges;
  };
  const auto renameThought = [](ContextScene& s) {
    Thought thought = *s.library.thoughts.find("T1");
    thought.title = "Boxes";
    s.library.thoughts.set("T1", thought);
  };
  const std::vector<Case> cases{
      {"rename a chosen title", [](ContextScene& s) { s.workspace.title = "Moving house"; }, true, false},
      {"edit kept writing", [](ContextScene& s) { s.library.blocks.set("B1", textBlock("B1", "Pack crates")); }, true,
       true},
      {"edit suggested-only writing",
       [](ContextScene& s) { s.library.blocks.set("B5", textBlock("B5", "Still not kept")); }, false, false},
      {"rename a kept thought", renameThought, false, true},
      {"move a card", [](ContextScene& s) { s.workspace.cards[0].x = 400; }, false, false},
  };
  // Taken from an untouched scene, so each row differs from it by its own change alone.
  const SuggestionWorkspaceContext before = ContextScene().context();
  for (const Case& c : cases) {
    ContextScene scene;
    c.change(scene);
    const SuggestionWorkspaceContext after = scene.context();
    // Comparing the inequality with the flag checks both directions: a row marked false fails on
    // an unexpected change just as a row marked true fails on a missing one.
    EXPECT_EQ(after.fingerprint != before.fingerprint, c.fingerprintChanges) << c.name;
    EXPECT_EQ(after.searchText != before.searchText, c.searchTextChanges) << c.name;
  }
  // A generated title is no purpose, so renaming it changes nothing.
  ContextScene generated;
  generated.workspace.manualTitle = false;
  // Read after the manual title is switched off. Taken earlier, it would include "Moving" and
  // differ for that reason alone.
  const QString print = generated.context().fingerprint;
  generated.workspace.title = "Anything";
  EXPECT_EQ(generated.context().fingerprint, print);
}

} // namespace
} // namespace velmora

// Canvas suggestions: placing the first five in rows above the origin,
// skipping ineligible ones, and the decline and dismiss matrix with its
// notices, selections and single undo steps.
#include "CanvasFixture.h"

#include "Velmora/canvas/CanvasSuggestionPolicy.h"
#include "Velmora/store/CanvasSuggestions.h"

#include "core/model/Trash.h"

namespace velmora::testing {
namespace {

class CanvasSuggestionCards : public CanvasFixture {
  // Only A's kept card: the suggestions' spots are free.
  void shape(Workspace& workspace) override { workspace.cards.resize(1); }
};

// The list is cut to five before eligibility is checked. F, the sixth, is therefore not moved up
// to replace the skipped A, and four cards are placed instead of five.
TEST_F(CanvasSuggestionCards, SixWithOneIneligiblePlaceFourAtTheListedPoints) {
  // The second suggests A, which the workspace holds already.
  const std::vector<Suggestion> suggestions{{b(), "r0"}, {a(), "r1"}, {c(), "r2"},
                                            {d(), "r3"}, {e(), "r4"}, {f(), "r5"}};
  const std::vector<ContentRef> placed = presentSuggestions(*store, suggestions, false);
  EXPECT_EQ(placed, (std::vector<ContentRef>{b(), c(), d(), e()}));
  // Spots go by place in the list, three to a row, with columns 380 apart and rows 340 apart. B is
  // at index 0, C at 2, D at 3 and E at 4; the skipped A at index 1 leaves its spot (0, −340)
  // empty.
  EXPECT_EQ(QPointF(cardOf(b())->x, cardOf(b())->y), QPointF(-380, -340));
  EXPECT_EQ(QPointF(cardOf(c())->x, cardOf(c())->y), QPointF(380, -340));
  EXPECT_EQ(QPointF(cardOf(d())->x, cardOf(d())->y), QPointF(-380, -680));
  EXPECT_EQ(QPointF(cardOf(e())->x, cardOf(e())->y), QPointF(0, -680));
  EXPECT_FALSE(cardOf(f()));
  EXPECT_TRUE(cardOf(c())->suggested);
  EXPECT_EQ(cardOf(c())->reason, QStringLiteral("r2"));
  // No undo step; the selection and camera stay without `reveal`.
  EXPECT_EQ(steps(), 0u);
  EXPECT_EQ(store->interface().selectedCard, a());
}

TEST_F(CanvasSuggestionCards, RevealFocusesTheFirstAndDuplicatesPlaceOnce) {
  // The second entry for C finds the card placed by the first and is skipped, so the returned list
  // names C once.
  const std::vector<ContentRef> placed = presentSuggestions(*store, {{c(), "x"}, {c(), "y"}}, true);
  EXPECT_EQ(placed, std::vector<ContentRef>{c()});
  EXPECT_EQ(store->interface().selectedCard, c());
  // C takes the first spot, (−380, −340), and at zoom 1 the camera offset is that point negated.
  EXPECT_EQ(camera(), (CanvasViewport{1, 380, 340}));
}

TEST_F(CanvasSuggestionCards, ASuggestionWhoseContentWentToTrashIsDropped) {
  presentSuggestions(*store, {{c(), "x"}}, false);
  // Selecting the suggestion first shows that dropping it clears the selection too. It does not
  // pass to A, although A is still the centre; declining a suggestion behaves differently, as the
  // matrix below shows.
  store->selectCard(c());
  Archive next = store->archive();
  Thought thought = *next.collection.thoughts.find(c().rawID);
  thought.trashed = library.clock.now();
  next.collection.thoughts.set(thought.id, thought);
  store->setArchive(next);
  reconcileSuggestions(*store);
  EXPECT_FALSE(cardOf(c()));
  EXPECT_FALSE(store->interface().selectedCard);
}

using CanvasSuggestionMatrix = CanvasFixture;

// The outcome depends on the card's state: a kept card is left alone, a suggestion is recorded as
// declined, and a plain preview is recorded as excluded. dismissPreview handles all three, while
// declineSuggestion ignores a card that is not a suggestion.
TEST_F(CanvasSuggestionMatrix, DeclineAndDismissMatrix) {
  // A preview card for C beside the suggestion for B and the kept A.
  Archive next = store->archive();
  Workspace workspace = stored();
  // Neither kept nor suggested is set on this card, which is what makes it a preview.
  workspace.cards.push_back(Card{c(), 0, 400});
  next.collection.workspaces.set(workspace.id, workspace);
  store->setArchive(next);

  dismissPreview(*store, a()); // kept: nothing
  EXPECT_TRUE(cardOf(a()));
  EXPECT_EQ(steps(), 0u);

  store->selectCard(b());
  dismissPreview(*store, b()); // a suggestion is declined
  EXPECT_FALSE(cardOf(b()));
  EXPECT_TRUE(stored().declined.contains(b()));
  EXPECT_EQ(lastLabel(), QStringLiteral("Decline suggestion"));
  EXPECT_EQ(store->interface().notice, kSuggestionDeclinedNotice);
  EXPECT_EQ(store->interface().selectedCard, a()); // the centre

  dismissPreview(*store, c());
  EXPECT_FALSE(cardOf(c()));
  EXPECT_TRUE(stored().excluded.contains(c()));
  EXPECT_EQ(lastLabel(), QStringLiteral("Dismiss preview"));
  EXPECT_EQ(store->interface().notice, kPreviewDismissedNotice);
  // Declining and dismissing do not mark the workspace as curated, whereas adding a card does.
  EXPECT_FALSE(stored().curated);

  declineSuggestion(*store, a()); // not a suggestion: nothing
  // The calls on A added no step; the two counted are those for B and C.
  EXPECT_EQ(steps(), 2u);

  // The steps come back in reverse order, C's dismissal first. Each undo restores the card
  // together with its entry in excluded or declined.
  store->transactions().undo();
  EXPECT_TRUE(cardOf(c()));
  EXPECT_FALSE(stored().excluded.contains(c()));
  store->transactions().undo();
  EXPECT_TRUE(cardOf(b())->suggested);
  EXPECT_FALSE(stored().declined.contains(b()));
}

// A's kept card stays, but there is no centre to fall back on, so a declined selection ends empty
// instead of moving to A.
class CanvasSuggestionsWithoutCentre : public CanvasFixture {
  void shape(Workspace& workspace) override { workspace.center.reset(); }
};

TEST_F(CanvasSuggestionsWithoutCentre, DecliningTheSelectedSuggestionLeavesNoSelection) {
  store->selectCard(b());
  declineSuggestion(*store, b());
  EXPECT_FALSE(store->interface().selectedCard);
}

// Asks the policy directly, without a store. The block's reference differs from the thought's, yet
// a card for the thought already covers the block.
TEST(CanvasSuggestionPolicy, ABlockAndItsThoughtOverlap) {
  Collection library = libraryWithThoughts({"A", "B"}, Timestamp{0});
  const ContentRef a = ContentRef::thought(thoughtTitled(library, "A"));
  const ContentRef blockOfA = ContentRef::block(firstBlockOf(library, a.rawID));
  const ContentRef b = ContentRef::thought(thoughtTitled(library, "B"));
  Workspace workspace;
  workspace.cards.push_back(Card{a});
  EXPECT_FALSE(CanvasSuggestionPolicy::isEligible(blockOfA, workspace, library));
  EXPECT_TRUE(CanvasSuggestionPolicy::isEligible(b, workspace, library));
  // B was eligible just above, so the declined entry alone turns the answer.
  workspace.declined.insert(b);
  EXPECT_FALSE(CanvasSuggestionPolicy::isEligible(b, workspace, library));
}

} // namespace
} // namespace velmora::testing

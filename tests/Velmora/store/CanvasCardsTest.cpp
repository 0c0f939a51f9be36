// Canvas cards: adding (alone or connected), keeping a suggestion in place,
// focusing, moving past the threshold only, and removing after a
// confirmation that looks again; each one step that undoes at once.
#include "CanvasFixture.h"

#include "Velmora/store/CanvasCards.h"
#include "tests/Velmora/store/ScriptedRemoval.h"

#include <cmath>

namespace velmora::testing {
namespace {

using CanvasCards = CanvasFixture;

// Two adds in a row cover both kinds of placement: B already has the fixture's suggestion card and
// is turned into a kept one, while C has no card and needs a spot. Each add is its own step, so
// the undos take them back in reverse order.
TEST_F(CanvasCards, AKeptSuggestionStaysPutAndANewCardGoesNearTheViewCentre) {
  // The camera is moved away from the default first, so that the view's centre differs from both
  // the origin and B's spot; a card put at the wrong one of these would show.
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{0.5, 500, -50});
  const CanvasViewport before = camera();

  addCard(*store, b(), false);
  const Card* kept = cardOf(b());
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->kept);
  EXPECT_FALSE(kept->suggested);
  EXPECT_EQ(QPointF(kept->x, kept->y), QPointF(400, 0));
  EXPECT_EQ(kept->reason, QStringLiteral("Shares a topic"));
  EXPECT_EQ(store->interface().selectedCard, b());
  EXPECT_EQ(camera(), before);
  EXPECT_EQ(lastLabel(), QStringLiteral("Add to workspace"));
  EXPECT_TRUE(stored().curated);

  // The view's centre is (−500 ÷ 0.5, 50 ÷ 0.5) = (−1000, 100); nothing there.
  addCard(*store, c(), false);
  const Card* placed = cardOf(c());
  ASSERT_TRUE(placed);
  EXPECT_EQ(QPointF(placed->x, placed->y), QPointF(-1000, 100));
  EXPECT_TRUE(placed->kept);
  EXPECT_FALSE(placed->manuallyPlaced);
  EXPECT_EQ(store->interface().selectedCard, c());
  EXPECT_EQ(camera(), (CanvasViewport{0.5, 500, -50}));
  // Two adds, two steps: moving the camera and changing the selection left nothing in the
  // workspace's history.
  EXPECT_EQ(steps(), 2u);

  store->transactions().undo();
  EXPECT_FALSE(cardOf(c()));
  EXPECT_TRUE(cardOf(b())->kept);
  store->transactions().undo();
  // Undoing the add of B gives back the suggestion card rather than taking the card away.
  EXPECT_TRUE(cardOf(b())->suggested);
}

TEST_F(CanvasCards, AddingTakesContentOutOfExcludedAndDeclined) {
  // Both the archive and the workspace here are copies, so nothing changes until the workspace is
  // set in the collection and the archive is set in the store. setArchive records no undo step,
  // which lets the tests below count steps from zero after such a change.
  Archive next = store->archive();
  Workspace workspace = stored();
  workspace.excluded.insert(c());
  workspace.declined.insert(d());
  next.collection.workspaces.set(workspace.id, workspace);
  store->setArchive(next);

  addCard(*store, c(), false);
  addCard(*store, d(), false);
  EXPECT_TRUE(stored().excluded.empty());
  EXPECT_TRUE(stored().declined.empty());
}

TEST_F(CanvasCards, ConnectedAddUsesTheAnchorAndIsOneStep) {
  // The centre has no card: it gets a kept one too, all in one step.
  Archive next = store->archive();
  Workspace workspace = stored();
  workspace.center = e();
  next.collection.workspaces.set(workspace.id, workspace);
  store->setArchive(next);
  store->selectCard(b()); // a suggestion is never the anchor

  // The anchor falls to the workspace's centre, E, because the selected card is a suggestion. A
  // still has a kept card but is neither selected nor the centre, so it is not used.
  EXPECT_EQ(connectionAnchor(*store, c()), e());
  addCard(*store, c(), true);
  ASSERT_TRUE(cardOf(e()));
  EXPECT_TRUE(cardOf(e())->kept);
  EXPECT_TRUE(cardOf(c())->kept);
  EXPECT_TRUE(store->archive().collection.connections.contains(Connection::idBetween(e(), c())));
  EXPECT_EQ(lastLabel(), QStringLiteral("Connect blocks"));
  // Two cards and one connection share a single step, so the one undo below has to remove all
  // three.
  EXPECT_EQ(steps(), 1u);

  store->transactions().undo();
  EXPECT_FALSE(cardOf(e()));
  EXPECT_FALSE(cardOf(c()));
  EXPECT_TRUE(store->archive().collection.connections.empty());
}

// SetUp calls shape before the library is written. Erasing the first card removes A's and leaves
// B's suggestion alone, which cannot serve as an anchor.
class CanvasCardsWithoutAnchor : public CanvasFixture {
  void shape(Workspace& workspace) override {
    workspace.center.reset();
    workspace.cards.erase(workspace.cards.begin());
  }
};

TEST_F(CanvasCardsWithoutAnchor, ConnectedAddWithNothingToStartFromChangesNothing) {
  // SetUp selects A even though its card is gone here, so the selection is cleared to leave no
  // starting point at all.
  store->selectCard(std::nullopt);
  // Comparing the whole collection also catches a card for C added without its connection.
  const Collection before = store->archive().collection;
  addCard(*store, c(), true);
  EXPECT_EQ(store->archive().collection, before);
  EXPECT_EQ(steps(), 0u);
}

TEST_F(CanvasCards, MovesBeyondTheThresholdOnlyAndNeverToNonFinitePoints) {
  struct MoveCase {
    double dx;
    double dy;
    bool moves;
  };
  const MoveCase cases[] = {
      {0.004, 0.005, false}, {0.006, 0.005, true}, {std::nan(""), 5, false}, {5, INFINITY, false}, {-0.02, 0, true}};
  // The cases run on the same card and add up: the two accepted moves take A from (0, 0) to about
  // (−0.014, 0.005). Reordering the table is harmless, but each new accepted move needs one more
  // step in the count and one more undo below.
  for (const MoveCase& move : cases) {
    // Copied, not kept as a pointer, because moveCard changes the archive that cardOf points into.
    const Card before = *cardOf(a());
    moveCard(*store, a(), move.dx, move.dy);
    const Card after = *cardOf(a());
    EXPECT_EQ(after.x != before.x || after.y != before.y, move.moves) << move.dx << ", " << move.dy;
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y));
  }
  EXPECT_EQ(cardOf(a())->manuallyPlaced, true);
  // The three refused moves leave no step, so undo never lands on a move that did nothing.
  EXPECT_EQ(steps(), 2u);
  EXPECT_EQ(lastLabel(), QStringLiteral("Move card"));
  store->transactions().undo();
  store->transactions().undo();
  EXPECT_EQ(QPointF(cardOf(a())->x, cardOf(a())->y), QPointF(0, 0));
  EXPECT_FALSE(cardOf(a())->manuallyPlaced);
}

TEST_F(CanvasCards, RemovingTheCentreCardExcludesItAndSelectsTheNextCard) {
  ScriptedRemoval alerts;
  removeCard(*store, alerts, a());
  // An assertion that stops the test, since the lines below index the first alert.
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Remove from this workspace?"));
  EXPECT_EQ(alerts.shown[0].informative,
            QStringLiteral("“A” will stay in your library and keep its connections. It won’t be suggested here again "
                           "unless you add it."));
  EXPECT_EQ(alerts.shown[0].buttons[0], QStringLiteral("Remove from workspace"));
  EXPECT_FALSE(cardOf(a()));
  EXPECT_FALSE(stored().center);
  EXPECT_TRUE(stored().excluded.contains(a()));
  // B is the one card left, and it takes the selection although it is a suggestion.
  EXPECT_EQ(store->interface().selectedCard, b());
  EXPECT_EQ(lastLabel(), QStringLiteral("Remove from workspace"));

  store->transactions().undo();
  EXPECT_TRUE(cardOf(a()));
  // The centre, the exclusion and the card were changed in one step and return together.
  EXPECT_EQ(stored().center, a());
  EXPECT_FALSE(stored().excluded.contains(a()));
}

TEST_F(CanvasCards, ARemovalAnsweredAfterTheCardMovedChangesNothing) {
  ScriptedRemoval alerts;
  // This runs between the question and its answer. The answer is still yes, so the card survives
  // just because removeCard compares it again with what the user was asked about.
  alerts.meanwhile = [&] {
    // Another window moves the card while the alert is open.
    Archive next = store->archive();
    Workspace workspace = stored();
    // The fixture lists A's card first, so index 0 is A; its x goes from 0 to 80.
    workspace.cards[0].x = 80;
    next.collection.workspaces.set(workspace.id, workspace);
    store->setArchive(next);
  };
  removeCard(*store, alerts, a());
  EXPECT_TRUE(cardOf(a()));
  EXPECT_EQ(store->interface().notice, kCardChangedNotice);
  EXPECT_EQ(steps(), 0u);

  // Cancelling, too, leaves it.
  alerts.meanwhile = nullptr;
  // Nothing changes during this second alert, so the refusal alone keeps the card.
  alerts.answer = false;
  removeCard(*store, alerts, a());
  EXPECT_TRUE(cardOf(a()));
}

TEST_F(CanvasCards, FocusCentresTheCameraOnTheCardAtTheCurrentZoom) {
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{2, 0, 0});
  focusCard(*store, b());
  // The camera offset is the card's position times the zoom, negated: −(400 × 2) = −800 and −(0 ×
  // 2) = 0. The zoom stays at 2.
  EXPECT_EQ(camera(), (CanvasViewport{2, -800, 0}));
  EXPECT_EQ(store->interface().selectedCard, b());
  focusCard(*store, f()); // no card: nothing
  EXPECT_EQ(store->interface().selectedCard, b());
}

} // namespace
} // namespace velmora::testing

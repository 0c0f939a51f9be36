// Creating a thought on the shown canvas: its hand-placed, kept card near
// the chosen point (or the view's centre for a missing or non-finite one),
// the key hand-off asked for, and one undo step for thought and card.
#include "CanvasFixture.h"
#include "tests/support/HeldLeaveQuestion.h"

#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/NewThought.h"

#include <cmath>

namespace velmora::testing {
namespace {

class NewThoughtOnCanvas : public CanvasFixture {
protected:
  std::optional<ContentRef> createdThought() const {
    for (const auto& [id, thought] : store->archive().collection.thoughts)
      if (thought.title.isEmpty()) return ContentRef::thought(id);
    return std::nullopt;
  }

  NavigationHistory navigation;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  OpeningContext context{navigation, [check = question.check([this] { return store; })](std::function<void()> leave) {
                           ADD_FAILURE() << "no leave check on the canvas";
                           check(std::move(leave));
                         }};
};

TEST_F(NewThoughtOnCanvas, PlacesAKeptHandPlacedCardAndUndoRemovesBothInOneStep) {
  library.neighbours.clear();
  newThought(*store, context, true, QPointF(2000, 50));
  const std::optional<ContentRef> created = createdThought();
  ASSERT_TRUE(created);
  const Card* card = cardOf(*created);
  ASSERT_TRUE(card);
  EXPECT_EQ(QPointF(card->x, card->y), QPointF(2000, 50));
  EXPECT_TRUE(card->kept);
  EXPECT_FALSE(card->suggested);
  EXPECT_EQ(card->manuallyPlaced, true);
  EXPECT_TRUE(stored().curated);
  EXPECT_EQ(lastLabel(), QStringLiteral("New thought"));
  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_TRUE(library.neighbours.logged("content.beginWritingCreation " + created->id().toStdString()));
  EXPECT_EQ(store->archive().session.workspaceID, QStringLiteral("W"));

  store->transactions().undo();
  EXPECT_FALSE(store->archive().collection.thoughts.contains(created->rawID));
  EXPECT_FALSE(cardOf(*created));
}

TEST_F(NewThoughtOnCanvas, AMissingOrNonFinitePointUsesTheViewCentre) {
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{0.5, -1000, -500}); // centre (2000, 1000)
  for (const std::optional<QPointF>& at :
       {std::optional<QPointF>(), std::optional(QPointF(NAN, 0)), std::optional(QPointF(0, INFINITY))}) {
    newThought(*store, context, true, at);
    const std::optional<ContentRef> created = createdThought();
    ASSERT_TRUE(created);
    const Card* card = cardOf(*created);
    ASSERT_TRUE(card);
    EXPECT_TRUE(std::isfinite(card->x) && std::isfinite(card->y));
    EXPECT_EQ(QPointF(card->x, card->y), QPointF(2000, 1000));
    // Back to the canvas for the next round.
    store->transactions().undo();
    Archive next = store->archive();
    next.session.onCanvas = true;
    next.session.workspaceID = QStringLiteral("W");
    store->setArchive(next);
  }
}

TEST_F(NewThoughtOnCanvas, ANearbyPointMovesToTheFreeSpotBesideTheCards) {
  newThought(*store, context, true, QPointF(10, 0));
  const Card* card = cardOf(*createdThought());
  ASSERT_TRUE(card);
  // A's clearance spans ±332 × ±266: its lower edge is the nearest free
  // spot (B's suggestion card is to the right).
  EXPECT_EQ(QPointF(card->x, card->y), QPointF(10, 266));
}

} // namespace
} // namespace velmora::testing

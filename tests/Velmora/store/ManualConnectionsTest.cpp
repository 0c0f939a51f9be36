// Manual connections: connecting (never to itself), asking before removing
// one everywhere, a connection that also stands for written references
// staying as such, opening the written reference instead, the notice's undo
// offer, and revealing connected content as preview cards.
#include "CanvasFixture.h"

#include "Velmora/store/CanvasCards.h"
#include "Velmora/store/ManualConnections.h"
#include "tests/Velmora/store/ScriptedRemoval.h"

namespace velmora::testing {
namespace {

class ManualConnections : public CanvasFixture {
protected:
  // Gives null when the two ends have no connection. The tests look it up again after each change
  // and don't keep the pointer.
  const Connection* stored(const ContentRef& x, const ContentRef& y) const {
    return store->archive().collection.connections.find(Connection::idBetween(x, y));
  }
  // Puts the connection straight into the archive, without the prompts or the card placing of the
  // calls under test, and leaves no undo step.
  void storeConnection(Connection connection) {
    Archive next = store->archive();
    next.collection.connections.set(connection.id(), connection);
    store->setArchive(next);
  }

  // Replies to each alert with the preset answer and records what was shown. It is declared before
  // the prompts, which are built from it and from the opening context, so the order of these
  // members matters.
  ScriptedRemoval alerts;
  NavigationHistory navigation;
  OpeningContext opening{navigation, {}};
  ConnectionPrompts prompts{alerts, opening};
};

TEST_F(ManualConnections, ConnectingKeepsBothEndsAndNeverConnectsContentToItself) {
  toggleConnection(*store, prompts, a(), a());
  EXPECT_TRUE(store->archive().collection.connections.empty());

  // A block and the thought holding it are different ends.
  const ContentRef blockOfA = ContentRef::block(firstBlockOf(store->archive().collection, a().rawID));
  // The block had no connection, so the toggle adds one along with a kept card for the block. The
  // single undo below has to take back both.
  toggleConnection(*store, prompts, a(), blockOfA);
  EXPECT_TRUE(stored(a(), blockOfA));
  EXPECT_TRUE(cardOf(blockOfA) && cardOf(blockOfA)->kept);
  EXPECT_EQ(lastLabel(), QStringLiteral("Connect blocks"));
  EXPECT_EQ(store->interface().selectedCard, a());
  store->transactions().undo();
  EXPECT_FALSE(stored(a(), blockOfA));
  EXPECT_FALSE(cardOf(blockOfA));
}

TEST_F(ManualConnections, RemovingAsksAndKeepsWrittenReferences) {
  // This connection has no manual flag and no references, and is removed outright. The next one is
  // manual and also has a reference, so it must survive with its flag cleared.
  storeConnection(Connection{a(), c(), std::nullopt, std::nullopt});
  storeConnection(
      Connection{a(), d(), true, std::vector<QString>{firstBlockOf(store->archive().collection, a().rawID)}});

  // A refusal must leave the connection as it was, though the alert has been shown.
  alerts.answer = false;
  toggleConnection(*store, prompts, a(), c());
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Remove this connection everywhere?"));
  EXPECT_EQ(alerts.shown[0].informative,
            QStringLiteral("“A” ↔ “C”\n\nBoth items, their writing, and their positions will remain in every "
                           "workspace. You can undo this."));
  EXPECT_TRUE(stored(a(), c()));

  alerts.answer = true;
  // The ends are given in reverse of the stored order and must still find the same connection.
  toggleConnection(*store, prompts, c(), a());
  EXPECT_FALSE(stored(a(), c()));
  EXPECT_EQ(store->interface().notice, kConnectionRemovedEverywhere);
  EXPECT_EQ(lastLabel(), QStringLiteral("Remove connection"));

  // The connection passed in carries neither flag nor references, so the wording about written
  // references has to come from the stored one.
  requestRemoveConnection(*store, prompts, Connection{a(), d()});
  EXPECT_TRUE(alerts.shown.back().informative.endsWith(
      QStringLiteral("\n\nWritten references also connect these thoughts. Those links will remain; this removes only "
                     "the manual connection.")));
  ASSERT_TRUE(stored(a(), d()));
  // The flag is optional, and comparing it with false passes only if it is set and false; an
  // absent flag would fail.
  EXPECT_EQ(stored(a(), d())->manual, false);
  EXPECT_EQ(store->interface().notice, kManualConnectionRemoved);
  const History* history = canvasHistory();
  // The offer names the workspace and the time of its newest undo step, which ties it to this
  // removal.
  EXPECT_EQ(store->interface().connectionRemovalUndo, (ConnectionRemovalUndo{"W", history->undo.back().time}));

  store->transactions().undo();
  EXPECT_TRUE(stored(a(), d())->isManual());
}

TEST_F(ManualConnections, AReferenceOnlyConnectionOpensItsPassageInstead) {
  const QString reference = firstBlockOf(store->archive().collection, d().rawID);
  // The first reference names no block and has to be passed over. The second lies in D, which is
  // neither end, so the focus on D can only come from following the reference.
  storeConnection(Connection{a(), c(), false, std::vector<QString>{QStringLiteral("gone"), reference}});
  requestRemoveConnection(*store, prompts, Connection{c(), a()});
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_TRUE(stored(a(), c()));
  EXPECT_EQ(store->archive().session.focused, d());
  ASSERT_TRUE(store->interface().editorReadingTarget || store->interface().editorReveal);
}

TEST_F(ManualConnections, TitlesInTheAlertAreCutTo100Characters) {
  Archive next = store->archive();
  Thought thought = *next.collection.thoughts.find(c().rawID);
  // Of the 150 characters 100 remain, and the closing quote follows them directly, with no
  // ellipsis.
  thought.title = QString(150, QLatin1Char('x'));
  thought.titleIsUserChosen = true;
  next.collection.thoughts.set(thought.id, thought);
  store->setArchive(next);
  const RemovalAlert alert = connectionRemovalAlert(store->archive().collection, Connection{a(), c()});
  EXPECT_TRUE(alert.informative.startsWith(QStringLiteral("“A” ↔ “") + QString(100, QLatin1Char('x')) +
                                           QStringLiteral("”\n\n")));
}

TEST_F(ManualConnections, RemovingTheSelectedConnectionSelectsItsFirstEndsCard) {
  const Connection connection{a(), b(), std::nullopt, std::nullopt};
  storeConnection(connection);
  selectConnection(*store, connection, QPointF(1, 2));
  ASSERT_TRUE(store->interface().selectedConnection);
  EXPECT_FALSE(store->interface().selectedCard);

  // Takes no prompts and so removes without asking. The selected line disappears with it, and the
  // selection moves to the card of A, its first end.
  disconnectConnection(*store, connection);
  EXPECT_FALSE(store->interface().selectedConnection);
  EXPECT_EQ(store->interface().selectedCard, a());

  // A line with an end off the canvas cannot be selected.
  const Connection offCanvas{a(), f(), std::nullopt, std::nullopt};
  storeConnection(offCanvas);
  selectConnection(*store, offCanvas, std::nullopt);
  EXPECT_FALSE(store->interface().selectedConnection);
}

TEST_F(ManualConnections, RevealPlacesConnectedContentInAColumnWithoutAnUndoStep) {
  Archive next = store->archive();
  Workspace workspace = *next.collection.workspaces.find("W");
  workspace.cards[0].x = 100;
  workspace.cards[0].y = 50;
  // Only the first card stays, at (100, 50), so C, D and E have to be placed anew. F is connected
  // too but excluded from the workspace, and must get no card.
  workspace.cards.resize(1);
  workspace.excluded.insert(f());
  next.collection.workspaces.set(workspace.id, workspace);
  store->setArchive(next);
  for (const ContentRef& other : {c(), d(), e(), f()}) storeConnection(Connection{a(), other});

  revealConnections(*store, a());
  // Each spot is the free one near (480, 50 + 230 k), counting the cards
  // placed before it.
  std::vector<Card> cards = workspace.cards;
  // The wanted spots are (480, 50), (480, 280) and (480, 510), each moved to a free place if
  // needed.
  for (const auto& [k, other] : {std::pair{0, c()}, std::pair{1, d()}, std::pair{2, e()}}) {
    const QPointF expected = CanvasLayout::availablePosition(QPointF(480, 50 + 230 * k), cards);
    ASSERT_TRUE(cardOf(other));
    EXPECT_EQ(QPointF(cardOf(other)->x, cardOf(other)->y), expected) << k;
    // The next search has to see this card, or it could expect a spot already taken.
    cards.push_back(*cardOf(other));
  }
  // Fixed numbers for the first card, so the check does not rest on the layout function alone.
  EXPECT_EQ(QPointF(cardOf(c())->x, cardOf(c())->y), QPointF(480, 50));
  // A preview is neither kept nor suggested, and placing it adds no step to undo.
  EXPECT_FALSE(cardOf(c())->kept || cardOf(c())->suggested);
  EXPECT_FALSE(cardOf(f()));
  EXPECT_EQ(steps(), 0u);
  EXPECT_EQ(store->interface().selectedCard, a());
}

} // namespace
} // namespace velmora::testing

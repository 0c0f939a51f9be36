// Back and forward: the 64-place limit, traversal that skips and drops places
// whose content is gone, a refused leave that changes nothing, and restoring
// a place's pages, card and session.
#include "StoreTestSupport.h"
#include "tests/support/HeldLeaveQuestion.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/NavigationHistory.h"

namespace velmora::testing {
namespace {

// Opens a store over a library of four thoughts and two workspaces: w1 holds cards for A and B, w2
// is empty. The history under test belongs to the fixture, so moving the session and recording a
// place are separate steps, and a test decides which places get recorded.
class Navigation : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A", "B", "C", "D"}, library.clock.now());
    // The references have to be filled before w1 is made, because its cards are built from them.
    // Looking up a title that isn't in the map would quietly insert a default reference instead of
    // failing.
    for (const char* title : {"A", "B", "C", "D"})
      refs[title] = ContentRef::thought(thoughtTitled(stored.collection, title));
    Workspace workspace =
        Workspace::make("w1", "Plan", std::nullopt, {Card{refs["A"]}, Card{refs["B"]}}, library.clock);
    stored.collection.workspaces.set(workspace.id, workspace);
    Workspace other = Workspace::make("w2", "Other", std::nullopt, {}, library.clock);
    stored.collection.workspaces.set(other.id, other);
    library.writeLibrary(stored);
    store = &library.open();
  }

  // Swaps in a new session and records nothing, so a test can set its starting place without
  // adding to Back.
  void focus(const char* title, std::optional<QString> workspaceID = std::nullopt, bool onCanvas = false) {
    Archive next = store->archive();
    next.session = AppSession{refs[title], std::move(workspaceID), onCanvas};
    store->setArchive(std::move(next));
  }

  // Records the place being left and then moves, so the current place is never in Back: after
  // focus A, visit B and visit C, Back holds A and B.
  void visit(const char* title) {
    recordNavigation(*store, history, navigationLocation(*store));
    focus(title);
  }

  // Takes out the thought's own entry and nothing else. History places and cards that name it are
  // left pointing at missing content, which is what the traversal tests need.
  void removeThought(const char* title) {
    Archive next = store->archive();
    next.collection.thoughts.remove(refs[title].rawID);
    store->setArchive(std::move(next));
  }

  // Marks the workspace as trashed but leaves it in the collection, unlike a discarded one, which
  // can't be found any more. The id must exist, as the result of find is dereferenced unchecked.
  void trashWorkspace(const QString& id) {
    Archive next = store->archive();
    Workspace workspace = *next.collection.workspaces.find(id);
    workspace.trashed = library.clock.now();
    next.collection.workspaces.set(id, workspace);
    store->setArchive(std::move(next));
  }

  // Shapes a workspace by hand, so leaving it asks whether to keep it.
  void gatherWorkspace(const QString& id) {
    Archive next = store->archive();
    Workspace shaped = *next.collection.workspaces.find(id);
    shaped.curated = true;
    next.collection.workspaces.set(id, shaped);
    store->setArchive(std::move(next));
  }

  std::optional<ContentRef> focused() const { return store->archive().session.focused; }

  TemporaryLibrary library;
  // Borrowed from library, which hands out the store by reference; set in SetUp.
  AppStore* store = nullptr;
  NavigationHistory history;
  std::map<std::string, ContentRef> refs;
};

TEST_F(Navigation, RecordingKeepsTheNewest64PlacesAndEmptiesForward) {
  focus("A");
  visit("B");
  // Uses up the recorded A and puts the blank current place in Forward, so that there is something
  // for the next record to empty. The predicate accepts any place, so the store's content plays no
  // part.
  history.traverse(
      false, [](const NavigationLocation&) { return true; }, NavigationLocation{});
  ASSERT_EQ(history.forward().size(), 1u);
  // Records 65 places numbered 0 to 64, one more than the limit. The oldest, 0, falls out, which
  // leaves 1 at the front and 64 at the back.
  for (int i = 0; i < 65; ++i) {
    NavigationLocation place;
    place.selectedCard = ContentRef::thought(QString::number(i));
    history.record(place);
  }
  ASSERT_EQ(history.back().size(), 64u);
  EXPECT_EQ(history.back().front().selectedCard->rawID, "1");
  EXPECT_EQ(history.back().back().selectedCard->rawID, "64");
  EXPECT_TRUE(history.forward().empty());

  // Two equal places push out two more old ones, so the size stays 64 and the copies sit at
  // indexes 62 and 63. A blank at 62 shows that the second wasn't merged into the first.
  NavigationLocation same;
  history.record(same);
  history.record(same);
  EXPECT_EQ(history.back().size(), 64u);
  EXPECT_EQ(history.back()[62].selectedCard, std::nullopt); // both copies stay
}

TEST_F(Navigation, BackAndForwardRestoreThePlacesVisited) {
  focus("A");
  visit("B");
  visit("C");
  // Taken before the first step back, to show that a traversal begins a new editing session.
  const QString session = store->transactions().editingSessionID();
  EXPECT_TRUE(canGoBack(*store, history));
  EXPECT_FALSE(canGoForward(*store, history));

  traverseNavigation(*store, history, false);
  EXPECT_EQ(focused(), refs["B"]);
  EXPECT_NE(store->transactions().editingSessionID(), session);
  traverseNavigation(*store, history, false);
  EXPECT_EQ(focused(), refs["A"]);
  EXPECT_FALSE(canGoBack(*store, history));
  // Both places that were left, C and then B, are now waiting in Forward.
  EXPECT_EQ(history.forward().size(), 2u);

  traverseNavigation(*store, history, true);
  EXPECT_EQ(focused(), refs["B"]);
  // C is still in Forward here. Recording B on the way to D must drop it, as a new departure ends
  // the old way forward.
  visit("D");
  EXPECT_TRUE(history.forward().empty());
  EXPECT_FALSE(canGoForward(*store, history));
}

TEST_F(Navigation, TraversalPassesOverAndDropsPlacesWhoseContentIsGone) {
  focus("A");
  visit("B");
  visit("C");
  visit("D");
  // Back holds A, B and C with D current, so the step meets C and B, both gone, before it reaches
  // A.
  removeThought("B");
  removeThought("C");
  traverseNavigation(*store, history, false);
  EXPECT_EQ(focused(), refs["A"]);
  EXPECT_TRUE(history.back().empty());
  // Only the place left, D, goes to Forward. The places passed over are dropped from Back and
  // don't turn up on the other side.
  ASSERT_EQ(history.forward().size(), 1u);
  EXPECT_EQ(history.forward().front().session.focused, refs["D"]);
}

TEST_F(Navigation, WithNothingNavigableOrARefusedLeaveNothingMoves) {
  focus("A");
  visit("B");
  removeThought("A");
  EXPECT_FALSE(canGoBack(*store, history));
  traverseNavigation(*store, history, false);
  EXPECT_EQ(focused(), refs["B"]);
  // With no place to land on, the dead one stays in Back. Places are dropped just when a step gets
  // past them to one that still exists.
  EXPECT_EQ(history.back().size(), 1u);

  // This place is navigable, so Back now holds the dead A and a live C in w1, and the next step
  // gets as far as asking to leave.
  focus("C", "w1", true);
  recordNavigation(*store, history, navigationLocation(*store));
  focus("D", "w2", true);
  int asked = 0;
  // The check counts the question and lets the continuation go without calling it, which is how a
  // leave is refused.
  traverseNavigation(*store, history, false, [&](const std::function<void()>&) { ++asked; });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(store->archive().session.workspaceID, "w2");
  // Neither the dead A nor the live C was taken out, so a refused step doesn't tidy the history
  // either.
  EXPECT_EQ(history.back().size(), 2u);
  EXPECT_TRUE(history.forward().empty());
}

// Leaving a gathered workspace asks, and Back goes on only once the
// question is answered (a later turn, as a person answers), to the place
// found then: Cancel stays; after "Don’t save", the place asked for went
// meanwhile, so Back reaches the one before it.
TEST_F(Navigation, BackOutOfAGatheredWorkspaceWaitsForTheAnswerAndFindsItsPlaceThen) {
  gatherWorkspace(QStringLiteral("w2"));
  focus("B");
  visit("C");
  // Back now holds B and then C, so C is the place that a step from w2 would reach first.
  recordNavigation(*store, history, navigationLocation(*store));
  focus("D", "w2", true);
  HeldLeaveQuestion question;
  const LeaveCheck check = question.check([this] { return store; });

  traverseNavigation(*store, history, false, check);
  ASSERT_TRUE(question.open());
  // While the question is open the session hasn't moved; the step is held as a continuation.
  EXPECT_EQ(focused(), refs["D"]);
  ASSERT_TRUE(question.answer(KeepWorkspaceAnswer::Choice::cancel));
  EXPECT_EQ(focused(), refs["D"]);
  EXPECT_EQ(store->archive().session.workspaceID, "w2");
  EXPECT_EQ(history.back().size(), 2u);

  traverseNavigation(*store, history, false, check);
  ASSERT_TRUE(question.open());
  // C was the target when the question was asked. Removing it before the answer shows that the
  // target is looked for again once the leave goes ahead.
  removeThought("C");
  ASSERT_TRUE(question.answer(KeepWorkspaceAnswer::Choice::discard));
  EXPECT_EQ(focused(), refs["B"]);
  EXPECT_FALSE(store->archive().session.onCanvas);
  // Discarding takes the workspace out of the collection altogether instead of marking it as
  // trashed.
  EXPECT_EQ(store->archive().collection.workspaces.find(QStringLiteral("w2")), nullptr);
  // C was dropped as missing and B was used as the destination, so nothing is left.
  EXPECT_TRUE(history.back().empty());
  EXPECT_EQ(question.asked.size(), 2u);
}

// A step that waited for the leave question while another departure went
// leaves where that one arrived: Forward returns there, not to the place
// the step was asked from.
TEST_F(Navigation, AStepThatWaitedWhileAnotherDepartureWentLeavesWhereThatOneArrived) {
  gatherWorkspace(QStringLiteral("w2"));
  focus("B");
  recordNavigation(*store, history, navigationLocation(*store));
  focus("D", "w2", true);
  HeldLeaveQuestion question;
  const LeaveCheck check = question.check([this] { return store; });

  traverseNavigation(*store, history, false, check);
  ASSERT_TRUE(question.open());
  // The departure that went first: C opened on its own.
  recordNavigation(*store, history, navigationLocation(*store));
  focus("C");
  // Back now holds B and, above it, D in w2. The discard takes w2 away, so the step passes over
  // D's place and lands on B.
  ASSERT_TRUE(question.answer(KeepWorkspaceAnswer::Choice::discard));
  EXPECT_EQ(focused(), refs["B"]);
  ASSERT_EQ(history.forward().size(), 1u);
  // The place put in Forward is read when the step runs, not when it was asked for; otherwise this
  // would be D on the canvas of w2.
  EXPECT_EQ(history.forward().back().session.focused, refs["C"]);
  EXPECT_FALSE(history.forward().back().session.onCanvas);
}

TEST_F(Navigation, APlaceOnTheCanvasCarriesNoReadingPositionsAndRestoresItsCard) {
  ReadingPosition position;
  position.caret = ReadingAnchor{firstBlockOf(store->archive().collection, refs["A"].rawID), 0, 3};
  // A position has to be remembered first, or the empty reading list on the canvas would prove
  // nothing.
  store->rememberReadingPosition(position, refs["A"], false);
  focus("A");
  EXPECT_EQ(navigationLocation(*store).reading.size(), 1u);

  focus("A", "w1", true);
  store->selectCard(refs["B"]);
  NavigationLocation onCanvas = navigationLocation(*store);
  EXPECT_TRUE(onCanvas.reading.empty());
  ASSERT_TRUE(onCanvas.viewport.has_value());

  // Moves off w1 and clears the selection, so the restore has to bring back both the workspace and
  // the card.
  focus("C");
  store->selectCard(std::nullopt);
  restoreNavigation(*store, onCanvas);
  EXPECT_EQ(store->archive().session.workspaceID, "w1");
  EXPECT_EQ(store->interface().selectedCard, refs["B"]);

  // w1 has cards for A and B alone. B is still selected from the restore before, so an empty
  // result shows that a card that can't be found clears the selection and doesn't leave the old
  // one.
  onCanvas.selectedCard = refs["D"]; // not on the workspace
  restoreNavigation(*store, onCanvas);
  EXPECT_EQ(store->interface().selectedCard, std::nullopt);
}

TEST_F(Navigation, ASettingsPlaceIsNavigableWithoutItsContentAndDropsATrashedWorkspace) {
  focus("A", "w1", false);
  store->updateInterface([&](InterfaceState& ui) { ui.showSettings = true; });
  store->updateInterface([&](InterfaceState& ui) { ui.settingsPage = SettingsPage::library; });
  NavigationLocation settings = navigationLocation(*store);
  EXPECT_EQ(settings.settings, SettingsPage::library);

  // The counterpart to the settings place: it names the same thought, but a search page doesn't
  // make a place navigable once its content is gone.
  NavigationLocation searchOnly;
  searchOnly.session.focused = refs["A"];
  searchOnly.search = SearchSnapshot{};

  // Closes settings and turns to another page, so the restore can't pass by finding them as they
  // were.
  store->updateInterface([&](InterfaceState& ui) { ui.showSettings = false; });
  store->updateInterface([&](InterfaceState& ui) { ui.settingsPage = SettingsPage::general; });
  removeThought("A");
  trashWorkspace("w1");
  EXPECT_TRUE(isNavigable(*store, settings));
  EXPECT_FALSE(isNavigable(*store, searchOnly));

  restoreNavigation(*store, settings);
  EXPECT_TRUE(store->interface().showSettings);
  EXPECT_EQ(store->interface().settingsPage, SettingsPage::library);
  // The focus is restored even though A no longer exists, while the trashed workspace is left out
  // of the session.
  EXPECT_EQ(focused(), refs["A"]);
  EXPECT_EQ(store->archive().session.workspaceID, std::nullopt);
}

// Counts how often the store asks an editor to put its reading position back.
class PositionEditor final : public QuietEditor {
public:
  void restorePositionFromPresentation() override { ++restores; }
  int restores = 0;
};

TEST_F(Navigation, RestoringAPlaceSetsItsPagesAndAsksTheEditorsForFocus) {
  PositionEditor open;
  store->editors().add(&open);
  focus("A");
  NavigationLocation place;
  place.session.focused = refs["B"];
  place.tasks = TaskListSnapshot{};
  place.editingRef = refs["B"];
  place.readingTarget = EditorReadingTarget{refs["B"], "block"};
  // The reveal request and the open trash are leftovers of the view before. The place names
  // neither, so the restore must clear them.
  store->updateInterface([&](InterfaceState& ui) { ui.editorReveal = EditorRevealRequest{"reveal", refs["A"], "x"}; });
  store->updateInterface([&](InterfaceState& ui) { ui.showTrash = true; });
  const QString token = store->interface().editorFocusToken;

  restoreNavigation(*store, place);
  EXPECT_TRUE(store->interface().browsingTasks);
  EXPECT_EQ(store->interface().browserDestination, std::nullopt);
  EXPECT_FALSE(store->interface().showTrash);
  EXPECT_FALSE(store->interface().showSearch);
  EXPECT_EQ(store->interface().editorFocusIntent, EditorFocusIntent::editing);
  EXPECT_EQ(store->interface().editorReadingTarget, place.readingTarget);
  EXPECT_EQ(store->interface().editorReveal, std::nullopt);
  // The token changes with the request for focus, so it is compared with the one read before the
  // restore.
  EXPECT_NE(store->interface().editorFocusToken, token);
  EXPECT_TRUE(store->saving().scheduled());
  EXPECT_EQ(open.restores, 1);
  // The editor is a local registered by address, and the store outlives it, so it must be taken
  // out before the test returns.
  store->editors().remove(&open);
}

} // namespace
} // namespace velmora::testing

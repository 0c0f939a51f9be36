// Transactions and undo scopes: which scope a step goes to, how the current
// scope and the shared lifecycle scope interleave, the refusals with their
// exact notices, the repairs after an applied step, and undo across a restart.
#include "StoreTestSupport.h"

#include "core/model/Availability.h"
#include "core/model/ThoughtReferences.h"

#include <gmock/gmock.h>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;

// Drives undo and redo on a library of two thoughts and one canvas, checking where steps are filed
// and what replaying them does. Tests change the store by two routes: commit, edit and trashCanvas
// record a step, while setSession and direct setArchive calls replace the archive without one, as
// navigation or sync would. Undo then works on whatever both routes left behind. SetUp writes the
// library before opening the store and clears the neighbours' log last, so that log checks see
// only a test's own calls. Tests advance the manual clock between steps where time decides the
// order across scopes.
class Transactions : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({QStringLiteral("One"), QStringLiteral("Two")}, library.clock.now());
    one = thoughtTitled(stored.collection, "One");
    two = thoughtTitled(stored.collection, "Two");
    Workspace canvas = Workspace::make(QStringLiteral("W"), QStringLiteral("Canvas"), ContentRef::thought(one),
                                       {Card{ContentRef::thought(one)}, Card{ContentRef::thought(two)}}, library.clock);
    canvas.saved = true;
    stored.collection.workspaces.set(canvas.id, canvas);
    // Thought One is focused off the canvas, so steps go to the scope "t:" plus One's id until a
    // test changes the session.
    stored.session = AppSession{ContentRef::thought(one), std::nullopt, false};
    stored.activity = ActivityLedger{ActivityPolicy::fresh(library.clock.now(), true), std::nullopt, {}};
    library.writeLibrary(stored);
    store = &library.open();
    library.neighbours.clear();
  }

  // Goes through setArchive and not commit, so moving the user leaves no step to undo and cancels
  // no pending redo.
  void setSession(AppSession session) {
    Archive next = store->archive();
    next.session = std::move(session);
    store->setArchive(std::move(next));
  }

  // Applies a change to the collection and records it as a producer does.
  template <class F>
  HistoryEntry commit(const QString& label, F change, std::optional<QString> scope = std::nullopt,
                      std::function<void(HistoryEntry&)> decorate = {}) {
    // The change works on a copy, because the step is computed as the difference between the
    // store's present collection and the changed one. Both must exist side by side until the entry
    // is made.
    Archive next = store->archive();
    change(next.collection);
    HistoryEntry entry =
        historyEntryBetween(store->archive().collection, next.collection, label, std::nullopt, library.clock.now());
    // Decoration has to come before the commit, so that the selections or sessions it sets are
    // part of the recorded step.
    if (decorate) decorate(entry);
    // Without a scope the step is filed under the one the user is looking at. A given scope
    // overrides that.
    store->transactions().commit(std::move(next), entry, scope);
    return entry;
  }

  // Files its step in the lifecycle scope whatever the session shows, which lets tests set it
  // against steps of the current scope.
  HistoryEntry trashCanvas() {
    return commit(
        QStringLiteral("Move workspace to Trash"),
        [&](Collection& c) {
          Workspace w = *c.workspaces.find(QStringLiteral("W"));
          w.trashed = library.clock.now();
          c.workspaces.set(w.id, w);
        },
        undoScopes::lifecycle);
  }

  // Looks the block up again in the present archive on each call. The thought and its first block
  // must exist, as neither lookup is checked.
  QString textOf(const QString& thoughtID) {
    return store->archive().collection.blocks.find(firstBlockOf(store->archive().collection, thoughtID))->text;
  }
  // The step goes to the scope in view, not to the edited thought's own: edit(two, ...) while One
  // is focused is recorded under One.
  HistoryEntry edit(const QString& thoughtID, const QString& text) {
    return commitBlockText(*store, firstBlockOf(store->archive().collection, thoughtID), text);
  }
  bool canvasTrashed() { return store->archive().collection.workspaces.find(QStringLiteral("W"))->trashed.has_value(); }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  QString one, two;
};

TEST_F(Transactions, TheScopeFollowsWhatTheUserLooksAt) {
  const QString block = firstBlockOf(store->archive().collection, one);
  struct Case {
    AppSession session;
    bool tasks;
    QString key;
  };
  // The cases run in order of precedence. The first two share a session and differ only in the
  // task flag, which wins over the canvas; the canvas in turn wins over the focused thought. With
  // no canvas shown the focused content decides, and with nothing focused the key falls back to
  // "library".
  const std::vector<Case> cases{
      {AppSession{ContentRef::thought(one), QStringLiteral("W"), true}, true, QStringLiteral("tasks")},
      {AppSession{ContentRef::thought(one), QStringLiteral("W"), true}, false, QStringLiteral("W")},
      {AppSession{ContentRef::block(block), std::nullopt, false}, false, QStringLiteral("b:") + block},
      {AppSession{std::nullopt, std::nullopt, false}, false, QStringLiteral("library")},
      {AppSession{ContentRef::thought(one), std::nullopt, false}, false, QStringLiteral("t:") + one},
  };
  for (const Case& c : cases) {
    setSession(c.session);
    // The flag is set in each round, also to false, or the first case's task screen would decide
    // the key of the later ones.
    store->updateInterface([&](InterfaceState& ui) { ui.browsingTasks = c.tasks; });
    EXPECT_EQ(store->transactions().historyKey(), c.key);
  }
}

TEST_F(Transactions, UndoAndRedoReplayTheStepWithItsSelectionsAndLedgerEntries) {
  const HistoryEntry step = commit(
      QStringLiteral("Edit text"),
      [&](Collection& c) {
        Block b = *c.blocks.find(firstBlockOf(c, one));
        b.text = QStringLiteral("changed");
        c.blocks.set(b.id, b);
      },
      std::nullopt,
      [&](HistoryEntry& e) {
        // The two selections differ in position, 1 before and 7 after, so the checks below can
        // tell which one a replay hands to the editor.
        e.writingSelectionBefore = WritingSelection{ContentRef::thought(one), QStringLiteral("x"), 1, {}, 1, {}};
        e.writingSelectionAfter = WritingSelection{ContentRef::thought(one), QStringLiteral("x"), 7, {}, 7, {}};
      });
  // The step's operation id ties the ledger entries together: record, undone and redone must all
  // name this same id.
  const std::string operation = step.activityOperationID->toStdString();
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("Edit text"));
  EXPECT_EQ(store->transactions().redoLabel(), QString());
  EXPECT_NE(store->archive().history.find(QStringLiteral("t:") + one), nullptr);
  EXPECT_EQ(store->transactions().lastLocalEdit(), library.clock.now());
  EXPECT_TRUE(store->saving().scheduled());

  // Puts a notice up so that the undo can be seen to clear it.
  store->updateInterface([&](InterfaceState& ui) { ui.notice = QStringLiteral("Something happened."); });
  // Read just before the undo, which must raise it by exactly one.
  const std::int64_t editorRevision = store->transactions().editorHistoryRevision();
  store->transactions().undo();
  EXPECT_EQ(textOf(one), QStringLiteral("One"));
  EXPECT_EQ(store->transactions().pendingWritingSelection(), step.writingSelectionBefore);
  EXPECT_EQ(store->transactions().editorHistoryRevision(), editorRevision + 1);
  EXPECT_FALSE(store->interface().notice.has_value());
  EXPECT_EQ(store->transactions().undoLabel(), QString());
  EXPECT_EQ(store->transactions().redoLabel(), QStringLiteral("Edit text"));

  store->transactions().redo();
  EXPECT_EQ(textOf(one), QStringLiteral("changed"));
  EXPECT_EQ(store->transactions().pendingWritingSelection(), step.writingSelectionAfter);
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("Edit text"));

  const auto& log = library.neighbours.log;
  EXPECT_EQ(std::ranges::count(log, "activity.record Edit text " + operation), 1);
  EXPECT_EQ(std::ranges::count(log, "activity.undone " + operation), 1);
  EXPECT_EQ(std::ranges::count(log, "activity.redone " + operation), 1);
  // Three calls, one each for the commit, the undo and the redo: a replayed step informs the
  // neighbours just as a new one does.
  EXPECT_EQ(std::ranges::count(log, "intelligence.prepare names"), 3);
  EXPECT_EQ(std::ranges::count_if(log, [](const std::string& e) { return e.starts_with("tasks.applyMetadataChange"); }),
            3);
}

TEST_F(Transactions, AnEmptyStepRecordsNothing) {
  const std::int64_t revision = store->saving().revision();
  const Timestamp lastEdit = store->transactions().lastLocalEdit();
  // The archive is unchanged and the entry is empty, so the commit must leave the revision, the
  // last edit time, the save timer and the neighbours alone.
  store->transactions().commit(store->archive(), HistoryEntry{});
  EXPECT_EQ(store->saving().revision(), revision);
  EXPECT_EQ(store->transactions().lastLocalEdit(), lastEdit);
  EXPECT_FALSE(store->saving().scheduled());
  EXPECT_TRUE(library.neighbours.log.empty());
}

TEST_F(Transactions, TheLifecycleScopeInterleavesWithTheCurrentOneByTime) {
  trashCanvas();
  // Gives the edit a later time than the trashing, since time decides which of the two scopes undo
  // turns to first.
  library.clock.advance(5);
  edit(one, QStringLiteral("later"));

  // Undo takes the newest step of the two scopes.
  EXPECT_EQ(store->transactions().nextHistoryKey(false), QStringLiteral("t:") + one);
  store->transactions().undo();
  EXPECT_EQ(textOf(one), QStringLiteral("One"));
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("Move workspace to Trash"));
  // Separates the two undos in time. If the trashing happens at T, the edit is made and undone at
  // T+5 and the trashing is undone at T+10, so redo offers the trashing first although it is the
  // older step.
  library.clock.advance(5);
  store->transactions().undo();
  EXPECT_FALSE(canvasTrashed());

  // Redo takes the most recently undone first.
  EXPECT_EQ(store->transactions().redoLabel(), QStringLiteral("Move workspace to Trash"));
  library.clock.advance(5);
  store->transactions().redo();
  EXPECT_TRUE(canvasTrashed());
  // Redoing the trashing has to retire the canvas's presentation too, not just set its trashed
  // date again.
  EXPECT_TRUE(library.neighbours.logged("content.retireWorkspacePresentation W"));
  EXPECT_EQ(store->transactions().redoLabel(), QStringLiteral("Edit text"));
  store->transactions().redo();
  EXPECT_EQ(textOf(one), QStringLiteral("later"));
}

TEST_F(Transactions, NewStepsCancelPendingRedosAcrossScopes) {
  // An ordinary step cancels the lifecycle's pending redo.
  trashCanvas();
  store->transactions().undo();
  ASSERT_EQ(store->transactions().redoLabel(), QStringLiteral("Move workspace to Trash"));
  edit(one, QStringLiteral("ordinary"));
  EXPECT_TRUE(store->archive().history.find(undoScopes::lifecycle)->redo.empty());

  // A lifecycle step cancels every scope's pending redo.
  store->transactions().undo();
  // Moving to Two leaves One's redo pending and sends the next edit to another scope, so that two
  // scopes hold a redo at once.
  setSession(AppSession{ContentRef::thought(two), std::nullopt, false});
  edit(two, QStringLiteral("other"));
  store->transactions().undo();
  // One's redo outlived the edit in Two's scope: an ordinary step does not cancel the redo of
  // another ordinary scope.
  ASSERT_FALSE(store->archive().history.find(QStringLiteral("t:") + one)->redo.empty());
  ASSERT_FALSE(store->archive().history.find(QStringLiteral("t:") + two)->redo.empty());
  trashCanvas();
  for (const auto& [scope, history] : store->archive().history)
    EXPECT_TRUE(history.redo.empty()) << scope.toStdString();
}

TEST_F(Transactions, AStepThatNoLongerFitsIsDroppedWithTheExactNotice) {
  edit(two, QStringLiteral("first step")); // recorded in t:One, the current view
  library.clock.advance(2);
  edit(one, QStringLiteral("second step"));
  // Sync changes the second step's block meanwhile.
  Archive changed = store->archive();
  Block block = *changed.collection.blocks.find(firstBlockOf(changed.collection, one));
  block.text = QStringLiteral("from elsewhere");
  changed.collection.blocks.set(block.id, block);
  // Replacing the archive directly leaves both steps in the history, but the block now reads "from
  // elsewhere" where the newer step left "second step".
  store->setArchive(changed);

  store->transactions().undo();
  EXPECT_EQ(store->interface().notice,
            QStringLiteral("That action touches writing changed elsewhere. Your newer writing was kept."));
  EXPECT_EQ(store->archive().collection, changed.collection);
  const History* scope = store->archive().history.find(QStringLiteral("t:") + one);
  // The step that did not fit is gone from undo and was not moved to redo, leaving one of the two
  // recorded steps.
  EXPECT_EQ(scope->undo.size(), 1u);
  EXPECT_TRUE(scope->redo.empty());
  EXPECT_TRUE(store->saving().scheduled());

  // The next undo continues below, and clears the notice.
  store->transactions().undo();
  // The older step touches only Two's block, which the outside change left alone, so it still
  // fits.
  EXPECT_EQ(textOf(two), QStringLiteral("Two"));
  EXPECT_EQ(textOf(one), QStringLiteral("from elsewhere"));
  EXPECT_FALSE(store->interface().notice.has_value());

  // A redo that no longer fits.
  Archive again = store->archive();
  Block other = *again.collection.blocks.find(firstBlockOf(again.collection, two));
  other.text = QStringLiteral("changed again");
  again.collection.blocks.set(other.id, other);
  // Two's block no longer holds the text the undo restored, so the redo has nothing it can safely
  // replace.
  store->setArchive(again);
  store->transactions().redo();
  EXPECT_EQ(store->interface().notice, QStringLiteral("Newer changes were kept. This action can no longer be redone."));
  EXPECT_EQ(textOf(two), QStringLiteral("changed again"));
  EXPECT_TRUE(store->archive().history.find(QStringLiteral("t:") + one)->redo.empty());
  // Both stacks are empty now: one step was dropped by the undo, the other by the redo.
  EXPECT_TRUE(store->archive().history.find(QStringLiteral("t:") + one)->undo.empty());
}

TEST_F(Transactions, UndoAndRedoWithNothingToReplayDoNothingAndShowNothing) {
  const std::int64_t revision = store->saving().revision();
  store->transactions().undo();
  store->transactions().redo();
  EXPECT_EQ(store->saving().revision(), revision);
  EXPECT_FALSE(store->interface().notice.has_value());
}

TEST_F(Transactions, UndoRestoresTheSessionOnlyWhenTheUserIsStillWhereTheStepLeftThem) {
  // Both sessions focus thought One, so the step stays in one scope.
  const AppSession reading{ContentRef::thought(one), std::nullopt, false};
  const AppSession canvasShown{ContentRef::thought(one), std::nullopt, true};
  // Changes Two's text while One stays focused, and records the step as if it had taken the user
  // from the canvas to reading.
  auto step = [&](const QString& text) {
    commit(
        QStringLiteral("Edit text"),
        [&](Collection& c) {
          Block b = *c.blocks.find(firstBlockOf(c, two));
          b.text = text;
          c.blocks.set(b.id, b);
        },
        std::nullopt,
        [&](HistoryEntry& e) {
          e.sessionBefore = canvasShown;
          e.sessionAfter = reading;
        });
  };

  step(QStringLiteral("first"));
  QString token = store->interface().editorFocusToken;
  // The Trash is opened so that the undo can be seen to close it when it brings the user back.
  store->updateInterface([&](InterfaceState& ui) { ui.showTrash = true; });
  store->transactions().undo();
  EXPECT_EQ(textOf(two), QStringLiteral("Two"));
  EXPECT_EQ(store->archive().session, canvasShown);
  // A fresh token shows that the undo asked the editor for focus again.
  EXPECT_NE(store->interface().editorFocusToken, token);
  EXPECT_FALSE(store->interface().showTrash);
  EXPECT_EQ(store->interface().editorFocusIntent, EditorFocusIntent::reading);

  // Moved on since the step: the library changes, the session stays.
  setSession(reading);
  step(QStringLiteral("second"));
  // The user is no longer in the session the step ended in, so the undo must not move them.
  setSession(canvasShown);
  token = store->interface().editorFocusToken;
  store->transactions().undo();
  EXPECT_EQ(textOf(two), QStringLiteral("Two"));
  EXPECT_EQ(store->archive().session, canvasShown);
  // The session alone proves little here, as the step's earlier session equals the present one.
  // The unchanged token is what shows that nothing was restored.
  EXPECT_EQ(store->interface().editorFocusToken, token);
}

TEST_F(Transactions, FocusOnWritingAnUndoRemovedMovesToTheNewestLiveThought) {
  // A producer that creates a thought, focuses it and records the step there.
  Archive next = store->archive();
  // Opened 100 later than the present time, so the new thought is the newest until the undo
  // removes it and the choice falls to Two.
  const QString created = addThought(next.collection, QStringLiteral("Three"), library.clock.now().adding(100)).rawID;
  HistoryEntry entry = historyEntryBetween(store->archive().collection, next.collection, QStringLiteral("New thought"),
                                           std::nullopt, library.clock.now());
  // The session goes into the committed archive and is not set on the step here, so after the undo
  // the focus would point at a thought that no longer exists.
  next.session = AppSession{ContentRef::thought(created), std::nullopt, true};
  store->transactions().commit(next, entry);
  // The undo below looks in the current scope, so the step must have been filed under the new
  // thought.
  ASSERT_EQ(store->transactions().historyKey(), QStringLiteral("t:") + created);

  const QString token = store->interface().editorFocusToken;
  store->transactions().undo();
  EXPECT_FALSE(store->archive().collection.thoughts.contains(created));
  EXPECT_EQ(store->archive().session.focused, ContentRef::thought(two)); // newest opened live thought
  EXPECT_FALSE(store->archive().session.onCanvas);
  EXPECT_NE(store->interface().editorFocusToken, token);
}

TEST_F(Transactions, UndoingAConnectionRemovalOnTheCanvasSelectsIt) {
  Archive next = store->archive();
  connect(next.collection, ContentRef::thought(one), ContentRef::thought(two));
  next.session = AppSession{ContentRef::thought(one), QStringLiteral("W"), true};
  // The connection is put in without a step, which leaves its removal as the one thing to undo.
  store->setArchive(next);
  // Copied by value, because the removal takes the original out of the store's library before the
  // comparison.
  const Connection connection = *store->archive().collection.connections.find(
      Connection::idBetween(ContentRef::thought(one), ContentRef::thought(two)));

  commit(QStringLiteral("Remove connection"), [&](Collection& c) { c.connections.remove(connection.id()); });
  store->transactions().undo();
  ASSERT_TRUE(store->interface().selectedConnection.has_value());
  EXPECT_EQ(store->interface().selectedConnection->connection, connection);
  EXPECT_FALSE(store->interface().selectedCard.has_value());

  store->transactions().redo();
  // The redo removes the connection again, so a selection left in place would point at nothing.
  EXPECT_FALSE(store->interface().selectedConnection.has_value());
}

TEST_F(Transactions, RedoingTheCreationOfAKeptCardsThoughtReopensItForWriting) {
  setSession(AppSession{std::nullopt, QStringLiteral("W"), true});
  // Filled in while commit runs the change, and needed afterwards to name the thought in the
  // expected calls.
  QString created;
  commit(QStringLiteral("New thought"), [&](Collection& c) {
    created = addThought(c, QString(), library.clock.now()).rawID;
    Workspace w = *c.workspaces.find(QStringLiteral("W"));
    // The thought and its card belong to one step, so the undo removes both and the redo brings
    // both back.
    w.cards.push_back(Card{ContentRef::thought(created), 10, 10, true});
    c.workspaces.set(w.id, w);
  });
  store->transactions().undo();
  // Drops the calls made by the commit and the undo, so that the calls found below come from the
  // redo.
  library.neighbours.clear();
  store->transactions().redo();
  const std::string ref = "t:" + created.toStdString();
  // Asks only that both calls occur, in whatever order and among others.
  EXPECT_THAT(library.neighbours.log,
              ::testing::IsSupersetOf({"content.open " + ref + " editing", "content.beginWritingCreation " + ref}));
}

TEST_F(Transactions, UndoHistorySurvivesARestart) {
  edit(one, QStringLiteral("before quitting"));
  // The save is awaited so that the step is in the library file before the store is dropped.
  ASSERT_TRUE(await(store->saving().finishPendingSave()));

  // restart() destroys the old store, so the pointer has to be replaced before it is used again.
  store = &library.restart();
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("Edit text"));
  store->transactions().undo();
  EXPECT_EQ(textOf(one), QStringLiteral("One"));
  EXPECT_EQ(store->transactions().redoLabel(), QStringLiteral("Edit text"));
}

// Undo reconciles only what its step touches once the references are
// settled; a change made outside the steps (here a stray reference
// connection) sends the next traversal through the whole pass, which repairs
// it. Either way the references are what the whole pass makes of the result.
TEST_F(Transactions, UndoKeepsReferencesWholeWhetherSettledOrNot) {
  // Takes the collection by value, so the whole pass runs on a copy and yields the expected
  // connections without repairing the store's own.
  auto rebuilt = [](Collection value) {
    rebuildNativeReferences(value);
    return value.connections;
  };
  edit(one, QStringLiteral("first"));
  library.clock.advance(5);
  commit(QStringLiteral("Link"), [&](Collection& c) {
    const QString blockID = firstBlockOf(c, one);
    Block block = *c.blocks.find(blockID);
    block.text = QStringLiteral("see two");
    // The mark starts at 4 and spans 3 characters: in "see two" that covers "two".
    TextMark mark{4, 3};
    mark.link = QStringLiteral("velmora://thought/") + two;
    block.marks = {mark};
    c.blocks.set(blockID, block);
    // Reconciling inside the change puts the reference connection into the same step as the text,
    // so undo and redo carry both.
    reconcileThoughtReferences(c, one);
  });
  ASSERT_EQ(store->archive().collection.connections.size(), 1);
  store->transactions().undo(); // the first traversal: whole pass
  EXPECT_EQ(store->archive().collection.connections.size(), 0);
  store->transactions().redo(); // settled: touched pass
  EXPECT_EQ(store->archive().collection.connections.size(), 1);
  EXPECT_EQ(store->archive().collection.connections, rebuilt(store->archive().collection));

  // A stray reference connection put in outside the steps.
  Archive damaged = store->archive();
  // Names a thought and a block that do not exist, so no text in the library supports it and a
  // whole pass drops it.
  const Connection stray{ContentRef::thought(two), ContentRef::thought(QStringLiteral("GONE")), false,
                         std::vector<QString>{QStringLiteral("NOWHERE")}};
  damaged.collection.connections.set(stray.id(), stray);
  store->setArchive(std::move(damaged));
  store->transactions().undo();
  EXPECT_FALSE(store->archive().collection.connections.contains(stray.id())) << "the whole pass repaired it";
  EXPECT_EQ(store->archive().collection.connections, rebuilt(store->archive().collection));
  store->transactions().redo();
  EXPECT_EQ(store->archive().collection.connections.size(), 1);
  EXPECT_EQ(store->archive().collection.connections, rebuilt(store->archive().collection));
}

// The references of the library as opened are settled off the GUI thread,
// so the first undo of a session can take the touched pass: a whole library
// counts as settled once the pass on its copy agrees, and so does a step
// filed on it meanwhile; a damaged one does not, nor one changed outside the
// steps meanwhile (their first undo takes the whole pass, which repairs them).
TEST_F(Transactions, TheOpenedLibrarysReferencesAreSettledInTheBackground) {
  // Waits until the settling has ended, then returns its verdict. Ending is not the same as
  // succeeding: a damaged library also ends its settling, but unsettled.
  const auto settled = [&] {
    EXPECT_TRUE(waitUntil([&] { return !store->transactions().referencesSettling(); }));
    return store->transactions().referencesSettled();
  };
  EXPECT_TRUE(settled()) << "a whole library, as opened";

  edit(one, QStringLiteral("before"));
  ASSERT_TRUE(await(store->saving().finishPendingSave()));
  store = &library.restart();
  // Edits straight after the opening, without waiting, so the step can arrive while the settling
  // is still running.
  edit(one, QStringLiteral("typed while settling"));
  EXPECT_TRUE(settled()) << "a step filed on it meanwhile";

  store = &library.restart();
  Archive changed = store->archive();
  const Connection stray{ContentRef::thought(two), ContentRef::thought(QStringLiteral("GONE")), false,
                         std::vector<QString>{QStringLiteral("NOWHERE")}};
  changed.collection.connections.set(stray.id(), stray);
  store->setArchive(std::move(changed));
  EXPECT_FALSE(settled()) << "changed outside the steps meanwhile";

  // Saves the stray connection, so that the next opening reads a library that is damaged from the
  // start.
  ASSERT_TRUE(await(store->saving().finishPendingSave()));
  store = &library.restart();
  EXPECT_FALSE(settled()) << "opened with a stray reference connection";
  // The step to undo came back with the reopened library. Any traversal would do, since it is the
  // whole pass that removes the stray connection.
  store->transactions().undo();
  EXPECT_FALSE(store->archive().collection.connections.contains(stray.id())) << "the whole pass repaired it";
  EXPECT_TRUE(store->transactions().referencesSettled());
}

// The first undo of a session does not wait for the opened library's
// references to be settled: while the settling runs it takes the touched
// pass, and the settling vouches for its result too. A library found damaged
// stays unsettled, and the next traversal's whole pass repairs it.
TEST_F(Transactions, AnUndoWhileTheOpenedLibraryIsSettledTakesTheTouchedPass) {
  const auto settled = [&] {
    EXPECT_TRUE(waitUntil([&] { return !store->transactions().referencesSettling(); }));
    return store->transactions().referencesSettled();
  };
  // A settling of a small library can end before the opening returns (its
  // answer then comes at once): the library is opened again until one is
  // still under way.
  const auto restartWhileSettling = [&] {
    // The number of attempts is bounded so that a machine that always settles first fails the
    // assertion instead of looping forever.
    for (int attempt = 0; attempt < 50; ++attempt) {
      store = &library.restart();
      if (store->transactions().referencesSettling()) return true;
    }
    return false;
  };
  edit(one, QStringLiteral("before"));
  ASSERT_TRUE(await(store->saving().finishPendingSave()));
  ASSERT_TRUE(restartWhileSettling());
  store->transactions().undo();
  EXPECT_EQ(textOf(one), QStringLiteral("One"));
  EXPECT_TRUE(store->transactions().referencesSettling()) << "the settling goes on";
  EXPECT_TRUE(settled()) << "and vouches for the undo";
  // Puts the edit back, so that the library opened next has a step to undo.
  store->transactions().redo();

  Archive damaged = store->archive();
  const Connection stray{ContentRef::thought(two), ContentRef::thought(QStringLiteral("GONE")), false,
                         std::vector<QString>{QStringLiteral("NOWHERE")}};
  damaged.collection.connections.set(stray.id(), stray);
  store->setArchive(std::move(damaged));
  ASSERT_TRUE(await(store->saving().finishPendingSave()));
  ASSERT_TRUE(restartWhileSettling());
  // Taken during the settling, this undo reconciles only One's block, so the stray connection
  // between Two and the missing thought stays.
  store->transactions().undo();
  EXPECT_TRUE(store->archive().collection.connections.contains(stray.id())) << "only the step was reconciled";
  EXPECT_FALSE(settled()) << "opened with a stray reference connection";
  // The settling has ended without vouching for the library, so this redo takes the whole pass,
  // after which the references count as settled.
  store->transactions().redo();
  EXPECT_FALSE(store->archive().collection.connections.contains(stray.id())) << "the whole pass repaired it";
  EXPECT_TRUE(store->transactions().referencesSettled());
}

} // namespace
} // namespace velmora::testing

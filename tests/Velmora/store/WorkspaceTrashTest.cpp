// Moving a workspace to the Trash, restoring it and deleting it for good:
// the lifecycle steps and what undoing them brings back, the notice and its
// offers, confirmations that look again, and a deletion that leaves no step
// able to bring the workspace back, on disk when it returns.
#include "StoreTestSupport.h"

#include "Velmora/store/WorkspaceTrash.h"
#include "tests/Velmora/store/ScriptedRemoval.h"

#include <gmock/gmock.h>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;

// Drives trashWorkspace(), restoreWorkspace() and permanentlyDeleteWorkspace(), and the request
// functions that ask first, on a library with W open, V beside it and E unsaved. Trashing and
// restoring file their steps in the lifecycle scope, apart from the history of each view, and the
// tests follow those steps through undo and redo. The derived fixture fills several scopes with
// steps through prepare(), which SetUp() calls before the library is written. Deletion is then
// checked both in memory and in what is read back from disk.
class WorkspaceTrash : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A", "B"}, library.clock.now());
    a = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    b = ContentRef::thought(thoughtTitled(stored.collection, "B"));
    for (const auto& [id, title] : {std::pair{"W", "Plan"}, std::pair{"V", "Other"}}) {
      Workspace workspace = Workspace::make(id, title, a, {Card{a}, Card{b}}, library.clock);
      workspace.saved = true;
      stored.collection.workspaces.set(workspace.id, workspace);
    }
    // Left without the saved mark, so it can serve as the workspace that trashing ignores.
    Workspace exploring =
        Workspace::make(QStringLiteral("E"), QStringLiteral("Exploring"), a, {Card{a}}, library.clock);
    stored.collection.workspaces.set(exploring.id, exploring);
    stored.session = AppSession{a, QStringLiteral("W"), true};
    stored.activity = ActivityLedger{ActivityPolicy::fresh(library.clock.now(), true), std::nullopt, {}};
    prepare(stored);
    library.writeLibrary(stored);
    store = &library.open();
    // The stored session names A while the selected card is B, so the tests can tell that the
    // selected card's writing, not the stored one, takes the window.
    store->selectCard(b);
    library.clock.advance(10);
    // Drops what opening and selecting logged, so that a logged call in a test comes from the
    // test's own action.
    library.neighbours.clear();
  }

  // Lets a derived fixture change the archive before it is written. It runs after a, b and the
  // workspaces are set up, so an override may use them.
  virtual void prepare(Archive&) {}

  const Workspace* find(const QString& id) const { return store->archive().collection.workspaces.find(id); }
  const History* lifecycle() const { return store->archive().history.find(undoScopes::lifecycle); }
  // The offer to undo holds only if the library is writable, the trashing notice is showing, the
  // next undo would come from the lifecycle scope, and the time kept in workspaceRemovalUndo is
  // that of the newest step there. The time is what identifies the step.
  bool noticeMayUndo() const {
    const InterfaceState& ui = store->interface();
    const History* steps = lifecycle();
    return !store->readOnly() && ui.notice == kWorkspaceTrashedText &&
           store->transactions().nextHistoryKey(false) == undoScopes::lifecycle && steps && !steps->undo.empty() &&
           ui.workspaceRemovalUndo == steps->undo.back().time;
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef a, b;
};

TEST_F(WorkspaceTrash, TrashingTheOpenWorkspaceLeavesItsCanvasAndUndoBringsItBack) {
  trashWorkspace(*store, QStringLiteral("W"));

  EXPECT_EQ(find(QStringLiteral("W"))->trashed, library.clock.now());
  // The selected card's writing takes the window.
  EXPECT_EQ(store->archive().session, (AppSession{b, std::nullopt, false}));
  EXPECT_EQ(store->interface().notice, kWorkspaceTrashedText);
  ASSERT_TRUE(lifecycle());
  ASSERT_EQ(lifecycle()->undo.size(), 1u);
  // Refers into the archive's history, so it is read only before the undo below changes that
  // history.
  const HistoryEntry& step = lifecycle()->undo.back();
  EXPECT_EQ(step.label, QStringLiteral("Move workspace to Trash"));
  EXPECT_EQ(step.sessionBefore, (AppSession{b, QStringLiteral("W"), true}));
  EXPECT_EQ(step.sessionAfter, (AppSession{b, std::nullopt, false}));
  EXPECT_TRUE(noticeMayUndo());
  EXPECT_TRUE(library.neighbours.logged("canvas.forgetMeasuredCards W"));
  EXPECT_TRUE(library.neighbours.logged("discovery.cancel"));

  // Undone from the writing's own view: the canvas again, the card selected.
  EXPECT_EQ(store->transactions().historyKey(), b.id());
  library.clock.advance(1);
  // Nothing was filed under B, so undo reaches the lifecycle step although B's view is the current
  // one, and puts back the session the step kept from before.
  store->transactions().undo();
  EXPECT_FALSE(find(QStringLiteral("W"))->trashed);
  EXPECT_EQ(store->archive().session, (AppSession{b, QStringLiteral("W"), true}));
  EXPECT_EQ(store->interface().selectedCard, b);

  // Redone: back to the repaired window.
  library.clock.advance(1);
  store->transactions().redo();
  EXPECT_TRUE(find(QStringLiteral("W"))->trashed);
  EXPECT_EQ(store->archive().session, (AppSession{b, std::nullopt, false}));
}

TEST_F(WorkspaceTrash, TheNoticeMayUndoOnlyWhileItsStepIsNextInLine) {
  trashWorkspace(*store, QStringLiteral("W"));
  ASSERT_TRUE(noticeMayUndo());

  // A newer step in the current view comes first.
  library.clock.advance(1);
  // Filed under B, the view in the window, and one later than the trashing, so it is what undo
  // takes next.
  commitBlockText(*store, firstBlockOf(store->archive().collection, b.rawID), QStringLiteral("newer"));
  EXPECT_FALSE(noticeMayUndo());
  store->transactions().undo();
  // The offer depends on the notice text as well as on the order of steps, so the text is set by
  // hand to leave the order as the only thing tested.
  store->updateInterface([](InterfaceState& ui) { ui.notice = kWorkspaceTrashedText; });
  EXPECT_TRUE(noticeMayUndo());

  // Another lifecycle step replaces it.
  library.clock.advance(1);
  trashWorkspace(*store, QStringLiteral("V"));
  const Timestamp first = lifecycle()->undo.front().time;
  EXPECT_NE(store->interface().workspaceRemovalUndo, first);

  // Another notice withdraws the offer.
  store->updateInterface([](InterfaceState& ui) { ui.notice = QStringLiteral("Something else."); });
  EXPECT_FALSE(noticeMayUndo());
}

TEST_F(WorkspaceTrash, TrashingAnotherWorkspaceLeavesTheWindowAsItWas) {
  const AppSession before = store->archive().session;
  trashWorkspace(*store, QStringLiteral("V"));
  EXPECT_TRUE(find(QStringLiteral("V"))->trashed);
  EXPECT_EQ(store->archive().session, before);
  EXPECT_EQ(store->interface().selectedCard, b);
  // W stays in the window, so the step for V carries no session to put back.
  EXPECT_FALSE(lifecycle()->undo.back().sessionBefore);
  EXPECT_FALSE(library.neighbours.logged("discovery.cancel"));
}

TEST_F(WorkspaceTrash, WrongStatesAndAReadOnlyLibraryAreIgnored) {
  // The archive includes the histories, so comparing it whole also shows that no ignored call
  // filed a step.
  const Archive before = store->archive();
  trashWorkspace(*store, QStringLiteral("E")); // not saved
  trashWorkspace(*store, QStringLiteral("missing"));
  restoreWorkspace(*store, QStringLiteral("V")); // not in the Trash
  permanentlyDeleteWorkspace(*store, QStringLiteral("V"));
  EXPECT_EQ(store->archive(), before);

  trashWorkspace(*store, QStringLiteral("V"));
  const Archive trashed = store->archive();
  trashWorkspace(*store, QStringLiteral("V")); // already there
  // From here the library is read-only. V is in the Trash and W is not, so each of the three calls
  // would otherwise be in a fitting state.
  store->saving().hold();
  restoreWorkspace(*store, QStringLiteral("V"));
  permanentlyDeleteWorkspace(*store, QStringLiteral("V"));
  trashWorkspace(*store, QStringLiteral("W"));
  EXPECT_EQ(store->archive(), trashed);
}

TEST_F(WorkspaceTrash, RestoringDoesNotSwitchTheWindow) {
  trashWorkspace(*store, QStringLiteral("V"));
  library.clock.advance(1);
  const AppSession before = store->archive().session;

  restoreWorkspace(*store, QStringLiteral("V"));

  EXPECT_FALSE(find(QStringLiteral("V"))->trashed);
  EXPECT_EQ(store->archive().session, before);
  EXPECT_EQ(store->interface().notice, kWorkspaceRestoredText);
  EXPECT_EQ(store->interface().restoredWorkspaceID, QStringLiteral("V"));
  EXPECT_EQ(lifecycle()->undo.back().label, QStringLiteral("Restore workspace"));
  // Restoring files a step of its own after the trashing and does not take the trashing step away.
  EXPECT_EQ(lifecycle()->undo.size(), 2u);
}

TEST_F(WorkspaceTrash, ConfirmationsLookAtTheWorkspaceAgain) {
  ScriptedRemoval presenter;
  presenter.answer = false;
  requestTrashWorkspace(*store, presenter, QStringLiteral("V"));
  EXPECT_FALSE(find(QStringLiteral("V"))->trashed);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown.front().message, QStringLiteral("Move “Other” to Trash?"));

  // Renamed elsewhere while the question was open.
  presenter.answer = true;
  presenter.meanwhile = [&] {
    Archive next = store->archive();
    Workspace renamed = *next.collection.workspaces.find(QStringLiteral("V"));
    renamed.title = QStringLiteral("Renamed");
    next.collection.workspaces.set(renamed.id, renamed);
    store->setArchive(std::move(next));
  };
  requestTrashWorkspace(*store, presenter, QStringLiteral("V"));
  // The yes was given to a question about "Other", so it does not count for a workspace now called
  // "Renamed".
  EXPECT_FALSE(find(QStringLiteral("V"))->trashed);
  EXPECT_EQ(store->interface().notice, kWorkspaceChangedText);

  // With nothing changing during the question, the same request goes through, now under the new
  // title.
  presenter.meanwhile = {};
  requestTrashWorkspace(*store, presenter, QStringLiteral("V"));
  EXPECT_TRUE(find(QStringLiteral("V"))->trashed);

  // Restored elsewhere while deletion was being confirmed.
  presenter.meanwhile = [&] { restoreWorkspace(*store, QStringLiteral("V")); };
  requestPermanentlyDeleteWorkspace(*store, presenter, QStringLiteral("V"));
  // It is still in the collection: the restore made the confirmed deletion out of date.
  EXPECT_TRUE(find(QStringLiteral("V")));
  EXPECT_EQ(presenter.shown.back().message, QStringLiteral("Delete “Renamed” permanently?"));
  EXPECT_EQ(store->interface().notice, kWorkspaceChangedText);
}

// Histories in several scopes, some of whose steps changed W.
class WorkspaceDeletion : public WorkspaceTrash {
protected:
  // Builds a step that touches the given workspaces. Each change holds the same bare workspace on
  // both sides, since only the ids matter to these tests.
  static HistoryEntry step(const QString& label, std::vector<QString> workspaceIDs, double time) {
    HistoryEntry entry;
    entry.label = label;
    entry.time = Timestamp{time};
    for (const QString& id : workspaceIDs) {
      Workspace changed;
      changed.id = id;
      entry.workspaces.push_back(ObjectChange<Workspace>{id, changed, changed});
    }
    Thought thought;
    thought.id = QStringLiteral("T");
    // T is not in the library. Every step carries this change, so the count of two thoughts after
    // the deletion shows that dropping steps applied none of them.
    entry.thoughts.push_back(ObjectChange<Thought>{thought.id, thought, std::nullopt});
    return entry;
  }

  static std::vector<QString> labels(const std::vector<HistoryEntry>& entries) {
    std::vector<QString> result;
    for (const HistoryEntry& entry : entries) result.push_back(entry.label);
    return result;
  }

  void prepare(Archive& stored) override {
    Workspace trashed = *stored.collection.workspaces.find(QStringLiteral("W"));
    trashed.trashed = library.clock.now();
    stored.collection.workspaces.set(trashed.id, trashed);
    // W is now in the Trash, so the window must not start on its canvas as the base fixture has
    // it.
    stored.session = AppSession{a, std::nullopt, false};
    stored.history.set(QStringLiteral("W"), History{{step("own", {"W"}, 1)}, {}});
    stored.history.set(undoScopes::lifecycle,
                       History{{step("trash W", {"W"}, 2), step("trash V", {"V"}, 3)}, {step("restore W", {"W"}, 4)}});
    // The step "both" changed V as well as W. It has to go whole, which leaves "v1" and "v2" to
    // undo and "v redo" to redo.
    stored.history.set(QStringLiteral("V"),
                       History{{step("v1", {"V"}, 1), step("both", {"V", "W"}, 2), step("v2", {"V"}, 3)},
                               {step("w redo", {"W"}, 4), step("v redo", {"V"}, 5)}});
    stored.history.set(a.id(), History{{step("writing", {}, 1)}, {}});
  }
};

TEST_F(WorkspaceDeletion, NoStepInAnyScopeCanBringItBackAndItIsOnDisk) {
  // Time 2 is that of "trash W", the step the notice would undo. Deleting W removes that step, so
  // the offer must be withdrawn with it.
  store->updateInterface([](InterfaceState& ui) { ui.workspaceRemovalUndo = Timestamp{2}; });
  const std::optional<ActivityLedger> ledger = store->archive().activity;

  permanentlyDeleteWorkspace(*store, QStringLiteral("W"));

  auto check = [&](const Archive& archive) {
    EXPECT_FALSE(archive.collection.workspaces.contains(QStringLiteral("W")));
    // The scope of W itself disappears, while the other scopes stay and lose only the steps that
    // touch W. The lifecycle redo held just "restore W" and ends up empty.
    EXPECT_FALSE(archive.history.contains(QStringLiteral("W")));
    EXPECT_THAT(labels(archive.history.find(undoScopes::lifecycle)->undo), ElementsAre("trash V"));
    EXPECT_TRUE(archive.history.find(undoScopes::lifecycle)->redo.empty());
    EXPECT_THAT(labels(archive.history.find(QStringLiteral("V"))->undo), ElementsAre("v1", "v2"));
    EXPECT_THAT(labels(archive.history.find(QStringLiteral("V"))->redo), ElementsAre("v redo"));
    EXPECT_THAT(labels(archive.history.find(a.id())->undo), ElementsAre("writing"));
    EXPECT_EQ(archive.collection.thoughts.size(), 2);
  };
  check(store->archive());
  // The deletion is already written when the call returns, so the library read back next must pass
  // the same check.
  EXPECT_FALSE(store->saving().needsSave());
  check(library.readBack());

  EXPECT_NE(store->archive().activity, ledger) << "the ledger was redacted";
  EXPECT_EQ(store->interface().notice, kWorkspaceDeletedText);
  EXPECT_FALSE(store->interface().workspaceRemovalUndo);
  EXPECT_TRUE(library.neighbours.logged("intelligence.forgetWorkspace W"));
  // The thought and block lists are empty: only the workspace is redacted, as the writing on its
  // canvas stays in the library.
  EXPECT_TRUE(library.neighbours.logged("activity.redact thoughts= blocks= workspaces=W"));
  EXPECT_TRUE(library.neighbours.logged("activity.redactPresentation"));
  // Being the last entry, the preparing of names comes after the forgetting and both redactions.
  EXPECT_EQ(library.neighbours.log.back(), "intelligence.prepare names");
}

TEST_F(WorkspaceDeletion, ItIsAskedFirstAndCancellingChangesNothing) {
  ScriptedRemoval presenter;
  presenter.answer = false;
  // W is in the Trash from the start, so the two requests below differ only in the answer given.
  const Archive before = store->archive();
  requestPermanentlyDeleteWorkspace(*store, presenter, QStringLiteral("W"));
  EXPECT_EQ(store->archive(), before);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown.front(), workspaceRemovalAlert(*find(QStringLiteral("W")), true));

  presenter.answer = true;
  requestPermanentlyDeleteWorkspace(*store, presenter, QStringLiteral("W"));
  EXPECT_FALSE(find(QStringLiteral("W")));
}

} // namespace
} // namespace velmora::testing

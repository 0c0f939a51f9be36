// The leave check: which workspaces make leaving ask, and what each answer
// does (save under the typed name, discard with its undo history, stay).
#include "StoreTestSupport.h"

#include "Velmora/store/LeaveCheck.h"
#include "Velmora/store/WorkspaceSaving.h"

namespace velmora::testing {
namespace {

// Answers as the test says, at once, or when the test gives the held
// answer.
class ScriptedKeepPresenter final : public KeepWorkspacePresenter {
public:
  // The title is recorded before anything is answered, because an immediate answer runs the rest
  // of the leave check inside this call. When holding, the callback is kept and the test decides
  // when to run it.
  void ask(const QString& title, std::function<void(KeepWorkspaceAnswer)> answered) override {
    asked.push_back(title);
    if (onAsk) onAsk();
    if (holding)
      held = std::move(answered);
    else
      answered(answer);
  }
  KeepWorkspaceAnswer answer;
  std::vector<QString> asked;
  std::function<void()> onAsk;
  // Set before the check runs; it is read once the question is asked.
  bool holding = false;
  std::function<void(KeepWorkspaceAnswer)> held;
};

class LeaveCheck : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A"}, library.clock.now());
    thought = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    Workspace exploring = Workspace::make("w1", "Untitled workspace", thought, {Card{thought}}, library.clock);
    // Curated and not saved is the combination that makes leaving ask.
    exploring.curated = true;
    stored.collection.workspaces.set(exploring.id, exploring);
    History own;
    // One step of the workspace's own lets the tests see that saving leaves its history alone and
    // discarding removes it.
    own.undo.push_back(HistoryEntry{});
    stored.history.set(exploring.id, own);
    stored.session = AppSession{thought, QStringLiteral("w1"), true};
    library.writeLibrary(stored);
    store = &library.open();
  }

  // Null once the workspace has been discarded. Look it up again after each change, since the
  // pointer leads into the store's archive.
  const Workspace* workspace() const { return store->archive().collection.workspaces.find(QStringLiteral("w1")); }

  // Whether the check let the caller leave; none while it is unanswered.
  std::optional<bool> leave() {
    // Shared with the callback, which may run long after this function has returned. The value
    // returned is a snapshot; a later answer is read through the list of answers.
    auto told = std::make_shared<std::optional<bool>>();
    ensureCanLeave(*store, presenter, [told](bool may) { *told = may; });
    answers.push_back(told);
    return *told;
  }

  // Edits a copy and assigns the whole archive, the same path a real change takes. The workspace
  // must still be there, as the lookup is not checked.
  void changeWorkspace(const std::function<void(Workspace&)>& change) {
    Archive next = store->archive();
    Workspace changed = *next.collection.workspaces.find(QStringLiteral("w1"));
    change(changed);
    next.collection.workspaces.set(changed.id, changed);
    store->setArchive(std::move(next));
  }

  long savesRecorded() const {
    return std::ranges::count_if(library.neighbours.log, [](const std::string& entry) {
      return entry.starts_with("activity.record Save workspace ");
    });
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef thought;
  ScriptedKeepPresenter presenter;
  // What each check told, as it was told.
  std::vector<std::shared_ptr<std::optional<bool>>> answers;
};

TEST_F(LeaveCheck, OnlyAnUnsavedShapedWorkspaceAsks) {
  // Each change takes away one condition for asking: not saved, curated, not in the trash.
  const std::vector<std::function<void(Workspace&)>> settled{
      [](Workspace& w) { w.saved = true; },
      [](Workspace& w) { w.curated = false; },
      [&](Workspace& w) { w.trashed = library.clock.now(); },
  };
  const Archive original = store->archive();
  for (const auto& change : settled) {
    // Starts again from the same archive, so that the changes do not add up and each is tested
    // alone.
    store->setArchive(original);
    changeWorkspace(change);
    EXPECT_EQ(leave(), true);
  }
  store->setArchive(original);
  Archive outside = store->archive();
  // The workspace still needs saving, but it is not open, so there is nothing to ask about.
  outside.session.workspaceID.reset();
  store->setArchive(std::move(outside));
  EXPECT_EQ(leave(), true);
  EXPECT_TRUE(presenter.asked.empty());
}

TEST_F(LeaveCheck, CancelStaysAndChangesNothing) {
  // A name comes with the cancel to show that it is ignored.
  presenter.answer = {KeepWorkspaceAnswer::Choice::cancel, QStringLiteral("Ignored")};
  const Archive before = store->archive();

  EXPECT_EQ(leave(), false);

  EXPECT_EQ(presenter.asked, std::vector<QString>{QStringLiteral("Untitled workspace")});
  EXPECT_EQ(store->archive(), before);
}

TEST_F(LeaveCheck, SaveKeepsTheWorkspaceUnderTheTypedNameAsALedgerEventOnly) {
  // The spaces and the line break around the name are to be trimmed.
  presenter.answer = {KeepWorkspaceAnswer::Choice::save, QStringLiteral("  Trip plans\n")};
  const History undoBefore = *store->archive().history.find(QStringLiteral("w1"));
  // Moves the clock away from the time the workspace was made, so the check on its opened time
  // proves that saving renewed it.
  library.clock.advance(30);
  library.neighbours.clear();

  EXPECT_EQ(leave(), true);

  ASSERT_TRUE(workspace());
  EXPECT_TRUE(workspace()->saved);
  EXPECT_TRUE(workspace()->curated);
  EXPECT_EQ(workspace()->title, QStringLiteral("Trip plans"));
  EXPECT_TRUE(workspace()->manualTitle);
  EXPECT_EQ(workspace()->opened, library.clock.now());
  // Saving does not close the workspace; going elsewhere is left to the caller that was told it
  // may.
  EXPECT_EQ(store->archive().session.workspaceID, QStringLiteral("w1"));
  EXPECT_EQ(savesRecorded(), 1);
  // The save is recorded as activity and adds no undo step.
  EXPECT_EQ(*store->archive().history.find(QStringLiteral("w1")), undoBefore);
  EXPECT_EQ(store->interface().sidebarHistory.workspaces.front(), QStringLiteral("w1"));
  EXPECT_TRUE(store->saving().scheduled());
}

TEST_F(LeaveCheck, SavingWithABlankNameKeepsTheTitleAndASecondSaveChangesNothing) {
  presenter.answer = {KeepWorkspaceAnswer::Choice::save, QStringLiteral(" \t ")};
  EXPECT_EQ(leave(), true);
  EXPECT_EQ(workspace()->title, QStringLiteral("Untitled workspace"));
  // A blank answer chooses no title, and the existing one is already unique, so it does not become
  // a manual one.
  EXPECT_FALSE(workspace()->manualTitle);

  library.neighbours.clear();
  const Archive saved = store->archive();
  // The workspace is already saved under this title, so neither the archive nor the activity log
  // may change.
  saveWorkspace(*store, QStringLiteral("Untitled workspace"));
  EXPECT_EQ(store->archive(), saved);
  EXPECT_EQ(savesRecorded(), 0);
}

TEST_F(LeaveCheck, DontSaveRemovesTheWorkspaceAndItsOwnUndoHistory) {
  presenter.answer = {KeepWorkspaceAnswer::Choice::discard, QString()};

  EXPECT_EQ(leave(), true);

  EXPECT_EQ(workspace(), nullptr);
  // The history is stored apart from the workspace under the same id, so discarding has to remove
  // both.
  EXPECT_EQ(store->archive().history.find(QStringLiteral("w1")), nullptr);
  EXPECT_EQ(store->archive().session.workspaceID, std::nullopt);
  EXPECT_TRUE(store->saving().scheduled());
}

// The question stays open while the window goes on: the check returns at
// once and tells the caller when it is answered, acting on the library as
// it is by then.
TEST_F(LeaveCheck, TheAnswerComesWhenTheQuestionClosesAndActsOnTheLibraryAsItIsThen) {
  struct Case {
    const char* name;
    KeepWorkspaceAnswer answer;
    bool readOnlyMeanwhile;
    std::optional<bool> told;
    bool kept;  // the workspace is still in the library
    bool saved; // and saved
  };
  // The last two rows turn the library read-only between question and answer. The caller is still
  // told it may leave, but the workspace is neither saved nor removed.
  const Case cases[] = {
      {"save", {KeepWorkspaceAnswer::Choice::save, QStringLiteral("Trip")}, false, true, true, true},
      {"don't save", {KeepWorkspaceAnswer::Choice::discard, QString()}, false, true, false, false},
      {"cancel", {KeepWorkspaceAnswer::Choice::cancel, QString()}, false, false, true, false},
      {"save once read-only", {KeepWorkspaceAnswer::Choice::save, QStringLiteral("Trip")}, true, true, true, false},
      {"don't save once read-only", {KeepWorkspaceAnswer::Choice::discard, QString()}, true, true, true, false},
  };
  const Archive original = store->archive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store->setArchive(original);
    presenter.holding = true;
    // Emptied so that the assertion below proves this case asked, and not an earlier one.
    presenter.held = nullptr;
    EXPECT_EQ(leave(), std::nullopt) << "told before the question was answered";
    ASSERT_TRUE(presenter.held);
    EXPECT_EQ(store->archive(), original) << "changed before the question was answered";
    // The hold has to come after the question: a library that is already held lets the caller
    // leave without asking.
    if (c.readOnlyMeanwhile) store->saving().hold();
    presenter.held(c.answer);
    // Released before the checks so that the next case starts with a writable library.
    if (c.readOnlyMeanwhile) store->saving().release();
    // Read through the shared value, since what leave returned was taken before the answer.
    EXPECT_EQ(*answers.back(), c.told);
    ASSERT_EQ(workspace() != nullptr, c.kept);
    if (c.kept) {
      EXPECT_EQ(workspace()->saved, c.saved);
    }
  }
}

// An answer that comes once the library has closed tells nothing and
// changes nothing.
TEST_F(LeaveCheck, AnAnswerAfterTheLibraryClosedIsDropped) {
  presenter.holding = true;
  EXPECT_EQ(leave(), std::nullopt);
  ASSERT_TRUE(presenter.held);
  library.close();
  presenter.held({KeepWorkspaceAnswer::Choice::discard, QString()});
  EXPECT_EQ(*answers.back(), std::nullopt);
  // The earlier pointer belongs to the closed library and must be replaced before it is used
  // again. The workspace is still there after the restart, so the late discard had no effect.
  store = &library.restart();
  EXPECT_NE(workspace(), nullptr);
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

// Saving settles the title first and makes an unchosen one unique.
class LeaveCheckSaving : public LeaveCheck {
protected:
  // Adds a second, saved workspace whose title can clash with the open one; the session stays on
  // w1.
  void addSavedWorkspace(const QString& id, const QString& title) {
    Archive next = store->archive();
    Workspace other = Workspace::make(id, title, thought, {}, library.clock);
    other.saved = true;
    next.collection.workspaces.set(id, other);
    store->setArchive(std::move(next));
  }
};

TEST_F(LeaveCheckSaving, SaveWorksWhileAPageIsShownBesideTheCanvas) {
  // The user's answer holds whatever page shows; only the menu command
  // acts on the page instead.
  for (const auto& page : std::vector<std::function<void(InterfaceState&)>>{
           [](InterfaceState& ui) { ui.browserDestination = BrowserDestination::library; },
           [](InterfaceState& ui) { ui.browserDestination = BrowserDestination::history; },
           [](InterfaceState& ui) { ui.browsingTasks = true; }}) {
    const Archive original = store->archive();
    store->updateInterface(page);
    // The menu command leaves the workspace alone while a page is shown. The answer to the leave
    // question then saves it with the same page still open.
    saveWorkspace(*store, QStringLiteral("From the menu"));
    EXPECT_FALSE(workspace()->saved);

    presenter.answer = {KeepWorkspaceAnswer::Choice::save, QStringLiteral("Trip plans")};
    EXPECT_EQ(leave(), true);
    EXPECT_TRUE(workspace()->saved);
    EXPECT_EQ(workspace()->title, QStringLiteral("Trip plans"));

    store->setArchive(original);
    // The page is interface state and not part of the archive, so restoring the archive does not
    // close it for the next round.
    store->updateInterface([](InterfaceState& ui) {
      ui.browserDestination.reset();
      ui.browsingTasks = false;
    });
  }
}

TEST_F(LeaveCheckSaving, AnUnchosenTitleIsMadeUniqueATypedOneIsKept) {
  // Same title as the open workspace, so keeping that title unchanged would give two of a name.
  addSavedWorkspace(QStringLiteral("w2"), QStringLiteral("Untitled workspace"));
  const Archive original = store->archive();

  presenter.answer = {KeepWorkspaceAnswer::Choice::save, QStringLiteral("  ")};
  EXPECT_EQ(leave(), true);
  EXPECT_EQ(workspace()->title, QStringLiteral("Untitled workspace (2)"));
  // Adding the number changed the title, and it now counts as chosen. In the test with a blank
  // name and no clash it stays unchosen.
  EXPECT_TRUE(workspace()->manualTitle);

  // This archive was taken after w2 was added, so w2 is still present and w3 joins it.
  store->setArchive(original);
  addSavedWorkspace(QStringLiteral("w3"), QStringLiteral("Trip"));
  // Repeats the title of w3 on purpose: a typed name is taken as it is, even as a duplicate.
  presenter.answer = {KeepWorkspaceAnswer::Choice::save, QStringLiteral("Trip")};
  EXPECT_EQ(leave(), true);
  EXPECT_EQ(workspace()->title, QStringLiteral("Trip"));
}

TEST_F(LeaveCheckSaving, ATitleBeingEditedIsSettledFirstAsItsOwnUndoStep) {
  Archive next = store->archive();
  Workspace editing = *workspace();
  // Stands for a title still being typed, with spaces around it that settling trims away.
  editing.title = QStringLiteral("  Trip  ");
  editing.manualTitle = true;
  next.collection.workspaces.set(editing.id, editing);
  store->setArchive(std::move(next));
  const std::size_t stepsBefore = store->archive().history.find(QStringLiteral("w1"))->undo.size();

  // The answer carries no name, so the settled title is the one to keep.
  presenter.answer = {KeepWorkspaceAnswer::Choice::save, QString()};
  EXPECT_EQ(leave(), true);

  EXPECT_EQ(workspace()->title, QStringLiteral("Trip"));
  EXPECT_TRUE(workspace()->saved);
  const History& own = *store->archive().history.find(QStringLiteral("w1"));
  // One step more than before: settling the title adds it, and the save that follows adds none.
  ASSERT_EQ(own.undo.size(), stepsBefore + 1);
  EXPECT_EQ(own.undo.back().label, QStringLiteral("Rename workspace"));
  // The step undoes the settling only: the workspace stays saved.
  ASSERT_EQ(own.undo.back().workspaces.size(), 1u);
  // The state the step leads to is from before the save. Were it marked saved, the step would also
  // carry the save.
  EXPECT_FALSE(own.undo.back().workspaces.front().after->saved);
  EXPECT_EQ(savesRecorded(), 1);
}

TEST_F(LeaveCheckSaving, DontSaveRecordsNoActivityAndNoUndoStep) {
  library.neighbours.clear();
  // A copy from before the question, to compare with the ledger after the workspace is gone.
  const std::optional<ActivityLedger> ledger = store->archive().activity;
  presenter.answer = {KeepWorkspaceAnswer::Choice::discard, QString()};
  EXPECT_EQ(leave(), true);
  EXPECT_EQ(store->archive().activity, ledger);
  EXPECT_TRUE(std::ranges::none_of(library.neighbours.log,
                                   [](const std::string& entry) { return entry.starts_with("activity."); }));
}

TEST_F(LeaveCheckSaving, AReadOnlyLibraryLeavesWithoutAsking) {
  // Held before the question this time. Neither saving nor discarding could change the library, so
  // the caller is let go at once.
  store->saving().hold();
  EXPECT_EQ(leave(), true);
  EXPECT_TRUE(presenter.asked.empty());
}

} // namespace
} // namespace velmora::testing

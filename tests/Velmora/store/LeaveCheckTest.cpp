// The leave check: which workspaces make leaving ask, and what each answer
// does (save under the typed name, discard with its undo history, stay).
#include "StoreTestSupport.h"

#include "Velmora/store/LeaveCheck.h"
#include "Velmora/store/WorkspaceSaving.h"

namespace velmora::testing {
namespace {

class ScriptedKeepPresenter final : public KeepWorkspacePresenter {
public:
  KeepWorkspaceAnswer ask(const QString& title) override {
    asked.push_back(title);
    if (onAsk) onAsk();
    return answer;
  }
  KeepWorkspaceAnswer answer;
  std::vector<QString> asked;
  std::function<void()> onAsk;
};

class LeaveCheck : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A"}, library.clock.now());
    thought = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    Workspace exploring = Workspace::make("w1", "Untitled workspace", thought, {Card{thought}}, library.clock);
    exploring.curated = true;
    stored.collection.workspaces.set(exploring.id, exploring);
    History own;
    own.undo.push_back(HistoryEntry{});
    stored.history.set(exploring.id, own);
    stored.session = AppSession{thought, QStringLiteral("w1"), true};
    library.writeLibrary(stored);
    store = &library.open();
  }

  const Workspace* workspace() const { return store->archive().collection.workspaces.find(QStringLiteral("w1")); }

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
};

TEST_F(LeaveCheck, OnlyAnUnsavedShapedWorkspaceAsks) {
  const std::vector<std::function<void(Workspace&)>> settled{
      [](Workspace& w) { w.saved = true; },
      [](Workspace& w) { w.curated = false; },
      [&](Workspace& w) { w.trashed = library.clock.now(); },
  };
  const Archive original = store->archive();
  for (const auto& change : settled) {
    store->setArchive(original);
    changeWorkspace(change);
    EXPECT_TRUE(ensureCanLeave(*store, presenter));
  }
  store->setArchive(original);
  Archive outside = store->archive();
  outside.session.workspaceID.reset();
  store->setArchive(std::move(outside));
  EXPECT_TRUE(ensureCanLeave(*store, presenter));
  EXPECT_TRUE(presenter.asked.empty());
}

TEST_F(LeaveCheck, CancelStaysAndChangesNothing) {
  presenter.answer = {KeepWorkspaceAnswer::Choice::cancel, QStringLiteral("Ignored")};
  const Archive before = store->archive();

  EXPECT_FALSE(ensureCanLeave(*store, presenter));

  EXPECT_EQ(presenter.asked, std::vector<QString>{QStringLiteral("Untitled workspace")});
  EXPECT_EQ(store->archive(), before);
}

TEST_F(LeaveCheck, SaveKeepsTheWorkspaceUnderTheTypedNameAsALedgerEventOnly) {
  presenter.answer = {KeepWorkspaceAnswer::Choice::save, QStringLiteral("  Trip plans\n")};
  const History undoBefore = *store->archive().history.find(QStringLiteral("w1"));
  library.clock.advance(30);
  library.neighbours.clear();

  EXPECT_TRUE(ensureCanLeave(*store, presenter));

  ASSERT_TRUE(workspace());
  EXPECT_TRUE(workspace()->saved);
  EXPECT_TRUE(workspace()->curated);
  EXPECT_EQ(workspace()->title, QStringLiteral("Trip plans"));
  EXPECT_TRUE(workspace()->manualTitle);
  EXPECT_EQ(workspace()->opened, library.clock.now());
  EXPECT_EQ(store->archive().session.workspaceID, QStringLiteral("w1"));
  EXPECT_EQ(savesRecorded(), 1);
  EXPECT_EQ(*store->archive().history.find(QStringLiteral("w1")), undoBefore);
  EXPECT_EQ(store->sidebarHistory().workspaces.front(), QStringLiteral("w1"));
  EXPECT_TRUE(store->saveScheduled());
}

TEST_F(LeaveCheck, SavingWithABlankNameKeepsTheTitleAndASecondSaveChangesNothing) {
  presenter.answer = {KeepWorkspaceAnswer::Choice::save, QStringLiteral(" \t ")};
  EXPECT_TRUE(ensureCanLeave(*store, presenter));
  EXPECT_EQ(workspace()->title, QStringLiteral("Untitled workspace"));
  EXPECT_FALSE(workspace()->manualTitle);

  library.neighbours.clear();
  const Archive saved = store->archive();
  saveWorkspace(*store, QStringLiteral("Untitled workspace"));
  EXPECT_EQ(store->archive(), saved);
  EXPECT_EQ(savesRecorded(), 0);
}

TEST_F(LeaveCheck, DontSaveRemovesTheWorkspaceAndItsOwnUndoHistory) {
  presenter.answer = {KeepWorkspaceAnswer::Choice::discard, QString()};

  EXPECT_TRUE(ensureCanLeave(*store, presenter));

  EXPECT_EQ(workspace(), nullptr);
  EXPECT_EQ(store->archive().history.find(QStringLiteral("w1")), nullptr);
  EXPECT_EQ(store->archive().session.workspaceID, std::nullopt);
  EXPECT_TRUE(store->saveScheduled());
}

} // namespace
} // namespace velmora::testing

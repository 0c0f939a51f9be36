// Opening writing and passages: when a Back step is recorded, which pages
// close, what the editor is asked to do, the card selection inside a
// workspace, the opened date, and the sidebar's recent thoughts.
#include "StoreTestSupport.h"
#include "tests/support/HeldLeaveQuestion.h"

#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SidebarRecents.h"
#include "Velmora/store/TrashOpening.h"

#include <gmock/gmock.h>

namespace velmora::testing {
namespace {

// Runs the opening functions on a store loaded with nine thoughts and one workspace, then reads
// the outcome from the archive's session, the interface state, the Back list and the log of
// neighbour calls. Tests put the starting place straight into the archive with show(), so whatever
// is counted afterwards comes from the call under test. Calls that may ask to leave share one
// OpeningContext, whose callback counts the question and drops the continuation when mayLeave is
// false. The task fixture further down builds on this set-up and needs it to run first.
class ContentOpening : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A", "B", "C", "D", "E", "F", "G", "H", "I"}, library.clock.now());
    // Filled before the workspace is made, because its cards read refs["A"] and refs["B"].
    // operator[] would insert an empty ref for a title not yet stored.
    for (const char* title : {"A", "B", "C", "D", "E", "F", "G", "H", "I"})
      refs[title] = ContentRef::thought(thoughtTitled(stored.collection, title));
    Workspace workspace =
        Workspace::make("w1", "Plan", std::nullopt, {Card{refs["A"]}, Card{refs["B"]}}, library.clock);
    stored.collection.workspaces.set(workspace.id, workspace);
    // The library is written before it is opened, so the store starts with the same ids that refs
    // holds.
    library.writeLibrary(stored);
    store = &library.open();
  }

  // Replaces the session directly, so no leave question is counted and no Back step is added.
  // Pages already open over the writing stay open.
  void show(const char* title, std::optional<QString> workspaceID = std::nullopt, bool onCanvas = false) {
    Archive next = store->archive();
    next.session = AppSession{refs[title], std::move(workspaceID), onCanvas};
    store->setArchive(std::move(next));
  }

  // The defaults describe a plain opening: outside a workspace, recorded in the Back list, with
  // the editor asked for reading only.
  void openThought(const char* title, bool withinWorkspace = false, bool recordHistory = true,
                   EditorFocusIntent focus = EditorFocusIntent::reading) {
    open(*store, context, refs[title], OpenRequest{withinWorkspace, recordHistory, focus});
  }

  // The title must be one from SetUp: at() throws for an unknown one, and the found thought is
  // used without a null check.
  Timestamp openedDate(const char* title) const {
    return store->archive().collection.thoughts.find(refs.at(title).rawID)->opened;
  }

  QString blockOf(const char* title) const { return firstBlockOf(store->archive().collection, refs.at(title).rawID); }

  std::vector<QString> idsOf(std::initializer_list<const char*> titles) const {
    std::vector<QString> ids;
    for (const char* title : titles) ids.push_back(refs.at(title).rawID);
    return ids;
  }

  TemporaryLibrary library;
  // Null until SetUp runs. It points at the store that library opened and is not owned here.
  AppStore* store = nullptr;
  NavigationHistory navigation;
  int leaveChecks = 0;
  bool mayLeave = true;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  // Members are built in the order they are declared, so navigation and question must stay above
  // this one. The store is still null at that point, which is why the inner lambda looks it up
  // through this when it is called rather than capturing its value.
  OpeningContext context{navigation,
                         [this, check = question.check([this] { return store; })](std::function<void()> leave) {
                           // Counted before mayLeave is looked at, so a refused question counts
                           // too. A count of 0 therefore means nobody asked.
                           ++leaveChecks;
                           // When leaving is refused the continuation is never called, so whatever
                           // the opening had left to do does not happen.
                           if (mayLeave) check(std::move(leave));
                         }};
  std::map<std::string, ContentRef> refs;
};

// Starts from B on the canvas of w1 with several pages flagged open at once, so one opening has to
// clear them all.
TEST_F(ContentOpening, OpeningOtherWritingRecordsTheStepClosesPagesAndAsksForFocus) {
  show("B", "w1", true);
  store->updateInterface([&](InterfaceState& ui) { ui.showSettings = true; });
  store->updateInterface([&](InterfaceState& ui) { ui.showTrash = true; });
  store->updateInterface([&](InterfaceState& ui) { ui.browsingTasks = true; });
  store->updateInterface([&](InterfaceState& ui) { ui.browserDestination = BrowserDestination::library; });
  // Both the reveal and the reading target point into B. If either outlived the opening, the
  // editor would hold a request for writing it no longer shows.
  store->updateInterface([&](InterfaceState& ui) {
    ui.editorReveal = EditorRevealRequest{"old", refs["B"], blockOf("B")};
  });
  store->updateInterface([&](InterfaceState& ui) {
    ui.editorReadingTarget = EditorReadingTarget{refs["B"], blockOf("B")};
  });
  // Kept to compare later: a changed token is how the test sees that focus was asked for again.
  const QString token = store->interface().editorFocusToken;
  // Moves the time on, so A's opened date can match the clock only if the opening sets it anew.
  library.clock.advance(60);

  // A, the oldest thought, is not in the sidebar's recent list yet.
  openThought("A", false, true, EditorFocusIntent::editing);

  EXPECT_EQ(leaveChecks, 1);
  // Opened without withinWorkspace, so both w1 and the canvas flag are gone from the session.
  EXPECT_EQ(store->archive().session, (AppSession{refs["A"], std::nullopt, false}));
  ASSERT_EQ(navigation.back().size(), 1u);
  // The step holds the place that was left, B, and not the place that was opened.
  EXPECT_EQ(navigation.back().back().session.focused, refs["B"]);
  EXPECT_FALSE(store->interface().showSettings || store->interface().showTrash || store->interface().browsingTasks ||
               store->interface().showSearch);
  EXPECT_EQ(store->interface().browserDestination, std::nullopt);
  EXPECT_EQ(store->interface().editorFocusIntent, EditorFocusIntent::editing);
  EXPECT_EQ(store->interface().editorReveal, std::nullopt);
  EXPECT_EQ(store->interface().editorReadingTarget, std::nullopt);
  EXPECT_NE(store->interface().editorFocusToken, token);
  EXPECT_EQ(openedDate("A"), library.clock.now());
  EXPECT_EQ(sidebarThoughtIDs(*store).front(), refs["A"].rawID);
  EXPECT_TRUE(store->saving().scheduled());
  EXPECT_TRUE(library.neighbours.logged("intelligence.scheduleNaming 0"));
}

// Two different stops. C is in the trash and is turned down before the leave question, so the
// count stays 0; B could be opened, but the refused question, count 1, ends it.
TEST_F(ContentOpening, UnavailableWritingOrARefusedLeaveChangesNothing) {
  {
    Archive next = store->archive();
    Thought trashed = *next.collection.thoughts.find(refs["C"].rawID);
    trashed.trashed = library.clock.now();
    next.collection.thoughts.set(trashed.id, trashed);
    store->setArchive(std::move(next));
  }
  show("A", "w1", true);
  store->updateInterface([&](InterfaceState& ui) { ui.showTrash = true; });
  // Taken after C was trashed and A was shown, so a difference later can come only from the two
  // openings.
  const Archive before = store->archive();
  const QString token = store->interface().editorFocusToken;

  openThought("C");
  EXPECT_EQ(leaveChecks, 0);

  mayLeave = false;
  openThought("B");
  EXPECT_EQ(leaveChecks, 1);

  EXPECT_EQ(store->archive().session, before.session);
  EXPECT_EQ(store->archive().collection, before.collection);
  EXPECT_TRUE(navigation.back().empty());
  // The Trash page still being open shows that pages close only after leaving has been allowed.
  EXPECT_TRUE(store->interface().showTrash);
  EXPECT_FALSE(library.neighbours.logged("intelligence.scheduleNaming 0"));
  EXPECT_EQ(store->interface().editorFocusToken, token);
}

TEST_F(ContentOpening, ReopeningTheShownWritingAddsNoBackStepButStillMarksAndFocuses) {
  show("A");
  const QString token = store->interface().editorFocusToken;
  // Without this step the old opened date and the new one could not be told apart by the clock.
  library.clock.advance(60);

  openThought("A");

  EXPECT_TRUE(navigation.back().empty());
  EXPECT_EQ(openedDate("A"), library.clock.now());
  EXPECT_NE(store->interface().editorFocusToken, token);
}

// The focused writing is A in the first three openings, yet each adds a step, because the place
// also includes the page on top and the workspace: 1 after the search, 2 after the settings, 3
// after leaving w1.
TEST_F(ContentOpening, TheSameWritingUnderAPageOrInAnotherWorkspaceIsADifferentPlace) {
  show("A");
  store->updateInterface([&](InterfaceState& ui) { ui.showSearch = true; });
  openThought("A");
  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_FALSE(store->interface().showSearch);

  store->updateInterface([&](InterfaceState& ui) { ui.showSettings = true; });
  openThought("A");
  EXPECT_EQ(navigation.back().size(), 2u);

  // Leaving the workspace makes the same writing a new place as well.
  show("A", "w1");
  openThought("A");
  EXPECT_EQ(navigation.back().size(), 3u);
  EXPECT_EQ(store->archive().session.workspaceID, std::nullopt);

  // B is a new place, but recordHistory is false, so the count stays at 3.
  openThought("B", false, false);
  EXPECT_EQ(navigation.back().size(), 3u);
}

// w1 holds cards for A and B but none for C. That decides whether the selection follows the
// writing.
TEST_F(ContentOpening, InsideAWorkspaceTheWritingsCardIsSelectedWithoutAskingToLeave) {
  show("A", "w1", true);
  store->selectCard(refs["A"]);

  openThought("B", true);
  EXPECT_EQ(leaveChecks, 0);
  // The workspace is kept while the canvas flag turns false, as the writing itself is now shown.
  EXPECT_EQ(store->archive().session, (AppSession{refs["B"], QStringLiteral("w1"), false}));
  EXPECT_EQ(store->interface().selectedCard, refs["B"]);

  // C has no card in w1, so the selection stays on B even though C opens inside the workspace.
  openThought("C", true);
  EXPECT_EQ(store->interface().selectedCard, refs["B"]);
  EXPECT_EQ(store->archive().session.workspaceID, QStringLiteral("w1"));
}

TEST_F(ContentOpening, PassageInTheShownWritingRecordsThePlaceAndOnlyScrolls) {
  show("A");
  const QString block = blockOf("A");

  // The last two arguments arrive in the reveal request as alignToTop and taskContext. Here they
  // are true and false; the next test passes them the other way round.
  openPassage(*store, context, block, refs["A"], true, false);

  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_EQ(leaveChecks, 0);
  EXPECT_EQ(store->interface().editorReadingTarget, (EditorReadingTarget{refs["A"], block}));
  ASSERT_TRUE(store->interface().editorReveal);
  // Copied, because the second call below replaces the request in the interface state.
  const EditorRevealRequest first = *store->interface().editorReveal;
  EXPECT_EQ(first.ref, refs["A"]);
  EXPECT_EQ(first.blockID, block);
  EXPECT_TRUE(first.alignToTop);
  EXPECT_EQ(first.focus, EditorFocusIntent::reading);

  openPassage(*store, context, block, refs["A"], true, false);
  // The same block asked for twice gets a new id, so the repeat differs from the request before it
  // even though its target is the same.
  EXPECT_NE(store->interface().editorReveal->id, first.id);
}

TEST_F(ContentOpening, PassageInOtherWritingOpensItInsideTheOpenWorkspaceFirst) {
  show("A", "w1", true);
  const QString block = blockOf("B");

  openPassage(*store, context, block, refs["B"], false, true);

  EXPECT_EQ(leaveChecks, 0);
  EXPECT_EQ(store->archive().session, (AppSession{refs["B"], QStringLiteral("w1"), false}));
  // Opening B and then revealing its block is one move for the reader, so it adds one Back step
  // and not two.
  EXPECT_EQ(navigation.back().size(), 1u);
  ASSERT_TRUE(store->interface().editorReveal);
  EXPECT_TRUE(store->interface().editorReveal->taskContext);
  EXPECT_EQ(store->interface().editorReveal->blockID, block);
}

TEST_F(ContentOpening, PassageOrSourceThatCannotBeShownDoesNothing) {
  show("A");
  const Archive before = store->archive();

  openPassage(*store, context, blockOf("B"), refs["A"], false, false); // not A's block
  openSourceContext(*store, context, refs["B"]);                       // a thought, not a block
  // Set only before the third call, so the first two have to stop for their own reasons. No
  // workspace is open here, which shows that opening other writing asks to leave even then.
  mayLeave = false;
  openPassage(*store, context, blockOf("B"), refs["B"], false, false); // leaving refused

  EXPECT_EQ(store->archive().session, before.session);
  EXPECT_TRUE(navigation.back().empty());
  // A reveal left behind by a refused opening would aim the editor at a block of writing that is
  // not shown.
  EXPECT_EQ(store->interface().editorReveal, std::nullopt);
}

TEST_F(ContentOpening, SourceContextOfABlockOpensItsThoughtAtTheBlock) {
  show("A");
  const QString block = blockOf("C");

  // Only the block is passed in; the thought that holds it, C, has to be found from it.
  openSourceContext(*store, context, ContentRef::block(block));

  EXPECT_EQ(store->archive().session.focused, refs["C"]);
  ASSERT_TRUE(store->interface().editorReveal);
  EXPECT_EQ(store->interface().editorReveal->blockID, block);
  EXPECT_FALSE(store->interface().editorReveal->alignToTop);
}

TEST_F(ContentOpening, RememberingAThoughtPutsItFirstOnlyWhenItIsNotListed) {
  // Nine thoughts, eight listed (newest opened first); A, the oldest, is not.
  ASSERT_EQ(sidebarThoughtIDs(*store), idsOf({"I", "H", "G", "F", "E", "D", "C", "B"}));

  // A block stands for the thought that holds it. A goes to the front and B drops off the end, so
  // the list keeps its length of eight.
  rememberSidebarThought(*store, ContentRef::block(blockOf("A")));
  EXPECT_EQ(sidebarThoughtIDs(*store), idsOf({"A", "I", "H", "G", "F", "E", "D", "C"}));
  // The new order must reach the stored preferences as well as the interface state.
  EXPECT_EQ(SidebarHistory::read(library.preferences()).thoughts, store->interface().sidebarHistory.thoughts);

  // E is already listed, in sixth place, so nothing moves. Entries keep their place when they are
  // opened again.
  rememberSidebarThought(*store, refs["E"]);
  EXPECT_EQ(sidebarThoughtIDs(*store), idsOf({"A", "I", "H", "G", "F", "E", "D", "C"}));
}

// Standalone tasks of A: T1 open, T2 done; T3 is an ordinary to-do.
class StandaloneTaskOpening : public ContentOpening {
protected:
  // The base set-up comes first, because the tasks are added to its store and hung on its thought
  // A.
  void SetUp() override {
    ContentOpening::SetUp();
    Archive next = store->archive();
    for (const auto& [id, checked, standalone] :
         {std::tuple{"T1", false, true}, std::tuple{"T2", true, true}, std::tuple{"T3", false, false}}) {
      Block task = Block::make(id, BlockKind::todo, QStringLiteral("task"), {}, checked);
      // All three blocks are to-dos. What makes a task standalone is this flag in its planning,
      // not its kind.
      task.task = TaskPlanning::make(standalone, library.clock.now());
      next.collection.blocks.set(task.id, task);
      // Read from next on each pass, so each task id is added to the list that already holds the
      // earlier ones. A copy from the store would lose them.
      Thought holder = *next.collection.thoughts.find(refs["A"].rawID);
      holder.blocks.push_back(task.id);
      next.collection.thoughts.set(holder.id, holder);
    }
    store->setArchive(std::move(next));
    show("B");
    // Clears what the set-up logged, so the call lists below start empty.
    library.neighbours.clear();
  }

  // Leaves out the metadata changes, so tests can compare the remaining task calls exactly and in
  // order.
  std::vector<std::string> taskCalls() const {
    std::vector<std::string> calls;
    for (const std::string& entry : library.neighbours.log)
      if (entry.starts_with("tasks.") && !entry.starts_with("tasks.applyMetadataChange")) calls.push_back(entry);
    return calls;
  }
};

TEST_F(StandaloneTaskOpening, OpensOnTheTaskScreenNeverOnToday) {
  store->updateInterface([](InterfaceState& ui) {
    ui.showTrash = true;
    ui.browserDestination = BrowserDestination::library;
  });
  const Archive before = store->archive();

  // Through open(), which hands a standalone task over.
  open(*store, context, ContentRef::block("T1"), OpenRequest{true, true, EditorFocusIntent::editing});

  EXPECT_EQ(leaveChecks, 1) << "leaving is asked even within a workspace";
  // The order matters as well as the calls: the old list is left first, then scope and page are
  // set, and only then is the task revealed and focus renewed.
  EXPECT_THAT(taskCalls(), ::testing::ElementsAre("tasks.leaveList", "tasks.setScope everywhere", "tasks.setPage all",
                                                  "tasks.revealTask T1", "tasks.renewFocusToken"));
  EXPECT_TRUE(library.neighbours.logged("discovery.cancel"));
  const InterfaceState& ui = store->interface();
  EXPECT_TRUE(ui.browsingTasks);
  EXPECT_FALSE(ui.showTrash || ui.showSettings || ui.showSearch || ui.browserDestination);
  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_EQ(store->archive(), before) << "session, opened dates and activity stay";

  // A done task opens on the completed page; the place is recorded even when
  // it already shows this task.
  library.neighbours.clear();
  // T2 is checked, so the page is the completed one, where T1 got the page for all tasks. This
  // call brings the Back list to 2.
  openStandaloneTask(*store, context, QStringLiteral("T2"), true);
  EXPECT_TRUE(library.neighbours.logged("tasks.setPage completed"));
  // The last argument turns recording off, so the list stays at 2.
  openStandaloneTask(*store, context, QStringLiteral("T2"), false);
  EXPECT_EQ(navigation.back().size(), 2u);
}

// Four stops in turn: T3 is not standalone, one id does not exist, T1 is in the trash, and leaving
// is refused for T2.
TEST_F(StandaloneTaskOpening, WhatIsNoStandaloneTaskOrMayNotBeLeftOpensNothing) {
  openStandaloneTask(*store, context, QStringLiteral("T3"), true);
  openStandaloneTask(*store, context, QStringLiteral("missing"), true);
  Archive next = store->archive();
  // Trashing a block adds an entry here while the block itself stays in the collection, so finding
  // the block is not enough to open it.
  next.collection.trashBlocks.set(QStringLiteral("T1"), library.clock.now());
  store->setArchive(std::move(next));
  openStandaloneTask(*store, context, QStringLiteral("T1"), true);
  mayLeave = false;
  openStandaloneTask(*store, context, QStringLiteral("T2"), true);
  // Not even tasks.leaveList was logged, so the checks and the leave question come before the
  // first call to the task list.
  EXPECT_TRUE(taskCalls().empty());
  EXPECT_FALSE(store->interface().browsingTasks);
  EXPECT_TRUE(navigation.back().empty());
}

TEST_F(ContentOpening, OpeningTheTrashRecordsThePlaceAndClosesWhatCoversIt) {
  show("B");
  store->updateInterface([](InterfaceState& ui) {
    ui.browsingTasks = true;
    ui.showSettings = true;
    ui.showSearch = true;
  });
  library.neighbours.clear();
  // Takes the navigation history alone and not the OpeningContext, so it has no leave question to
  // ask.
  openTrash(*store, navigation);
  const InterfaceState& ui = store->interface();
  EXPECT_TRUE(ui.showTrash);
  EXPECT_FALSE(ui.browsingTasks || ui.showSettings || ui.showSearch || ui.browserDestination);
  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_EQ(leaveChecks, 0) << "the Trash leaves no workspace";
  EXPECT_TRUE(library.neighbours.logged("tasks.leaveList"));
  EXPECT_TRUE(library.neighbours.logged("discovery.cancel"));

  // Shown on its own: nothing more. Under the settings: they close.
  openTrash(*store, navigation);
  EXPECT_EQ(navigation.back().size(), 1u);
  // With the settings on top the Trash counts as a different place, so opening it again closes
  // them and adds a second step.
  store->updateInterface([](InterfaceState& state) { state.showSettings = true; });
  openTrash(*store, navigation);
  EXPECT_FALSE(store->interface().showSettings);
  EXPECT_EQ(navigation.back().size(), 2u);
}

} // namespace
} // namespace velmora::testing

// Writing moved to the Trash, restored and deleted for good through the
// store: the confirmations and their texts, confirmations that look again,
// the workspace repair, where the focus goes, undo round trips, restore
// refusals, and a deletion that leaves nothing referring to the writing, on
// disk when it returns.
#include "StoreTestSupport.h"

#include "Velmora/store/WritingRemovalAlerts.h"
#include "Velmora/store/WritingTrash.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/model/ThoughtReferences.h"
#include "core/model/Trash.h"
#include "tests/Velmora/store/ScriptedRemoval.h"
#include "tests/support/FullDiskVfs.h"

#include <gmock/gmock.h>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;

// The tests here drive trashing, restoring and deleting through an AppStore opened on a temporary
// library, then compare its archive, notice, undo steps and disk contents with what was expected.
// SetUp builds one library and writes it before the store opens; a derived fixture adds to it
// through prepare. Functions named request… go through the scripted presenter, whose answer and
// meanwhile a test sets first, while trashWriting, restoreWriting and permanentlyDeleteWriting act
// without asking. Time stands on a clock moved by hand, so trash dates can be compared exactly.
// The focused thought matters throughout, because undo steps are filed under it.
Block block(const QString& id, BlockKind kind, const QString& text, std::int64_t indent = 0) {
  return Block::make(id, kind, text, {}, false, indent);
}

// The mark covers the word "plan": in "see plan" it starts at offset 4 and runs for 4 characters.
// Changing the text means changing both numbers.
Block linkTo(const QString& id, const QString& thoughtID) {
  Block linking = block(id, BlockKind::paragraph, QStringLiteral("see plan"));
  TextMark link;
  link.start = 4;
  link.length = 4;
  link.link = QStringLiteral("velmora://thought/") + thoughtID;
  linking.marks.push_back(link);
  return linking;
}

Card card(const ContentRef& ref, double x, double y, bool byHand = false) {
  Card placed{ref, x, y};
  if (byHand) placed.manuallyPlaced = true;
  return placed;
}

// "Plan" holds a to-do with two nested blocks between two paragraphs;
// "Other" links to it; "Third" is connected to its first block by hand;
// workspaces W and V show it (V centred on it, W with a hand-placed card),
// X is in the Trash. The window reads "Other".
class WritingTrash : public ::testing::Test {
protected:
  // The order matters: the archive is complete before prepare sees it, and it is written before
  // the store opens, so the store starts from what it reads from disk.
  void SetUp() override {
    Archive stored;
    Collection& c = stored.collection;
    const Timestamp now = library.clock.now();
    plan =
        addThought(c, QStringLiteral("Plan"),
                   {block("P1", BlockKind::paragraph, "Plan intro"), block("TODO", BlockKind::todo, "Call the printer"),
                    block("N1", BlockKind::paragraph, "first", 1), block("N2", BlockKind::paragraph, "second", 2),
                    block("P2", BlockKind::paragraph, "Tail")},
                   now);
    other = addThought(c, QStringLiteral("Other"), {linkTo("O1", plan.rawID)}, now.adding(1));
    third = addThought(c, QStringLiteral("Third"), {block("T1", BlockKind::paragraph, "third")}, now.adding(2));
    hand = addThought(c, QStringLiteral("Hand"), {block("H1", BlockKind::paragraph, "hand")}, now.adding(3));
    // The opened times rank the thoughts Plan, Other, Third, Hand, newest first. The focus test
    // relies on Plan being the newest once Other is gone.
    for (const auto& [ref, opened] : {std::pair{plan, 4.0}, {other, 3.0}, {third, 2.0}, {hand, 1.0}}) {
      Thought thought = *c.thoughts.find(ref.rawID);
      thought.opened = now.adding(opened);
      c.thoughts.set(ref.rawID, thought);
    }
    // Turns the link in O1 into a connection between Other and Plan. With the manual one made
    // next, the library holds two connections, and both end in Plan or one of its blocks.
    rebuildNativeReferences(c);
    connect(c, third, ContentRef::block("P1"));

    // The tests address cards by index, so their order here is part of the fixture: 0 Plan, 1
    // Other, 2 Third, 3 Hand.
    Workspace w = Workspace::make(
        "W", "Work", other, {card(plan, 0, 0), card(other, 370, 0), card(third, 740, 0), card(hand, 999, 555, true)},
        library.clock);
    // Saved workspaces are curated (an undo marks them so).
    w.saved = w.curated = true;
    // Plan is excluded here, and its block P1 declined in V, so that a deletion has entries to
    // clear from both lists as well as from the cards.
    w.excluded = {plan};
    Workspace v =
        Workspace::make("V", "View", plan, {card(other, 5, 5), card(plan, 10, 10), card(third, 20, 20)}, library.clock);
    v.saved = v.curated = true;
    v.declined = {ContentRef::block("P1")};
    Workspace x = Workspace::make("X", "Gone", plan, {card(plan, 1, 1), card(other, 2, 2)}, library.clock);
    x.saved = true;
    x.trashed = now;
    for (const Workspace& workspace : {w, v, x}) c.workspaces.set(workspace.id, workspace);
    // Other has the focus, so steps taken while it stays there are found under other.id().
    stored.session = AppSession{other, std::nullopt, false};
    stored.activity = ActivityLedger{ActivityPolicy::fresh(now, true), std::nullopt, {}};
    // Called from SetUp rather than a constructor, so a derived fixture's override runs. The refs
    // are already set by now, and an override may use them.
    prepare(stored);
    library.writeLibrary(stored);
    store = &library.open();
    // Ten units on, a trash date is later than the creation and opened times above, so it cannot
    // be mistaken for one of them.
    library.clock.advance(10);
    // Drops what was logged while opening, so a logged call found later comes from the test's own
    // actions.
    library.neighbours.clear();
  }

  virtual void prepare(Archive&) {}

  const Collection& collection() const { return store->archive().collection; }
  // The id must exist, because the result of find is dereferenced unchecked.
  const Workspace& workspace(const char* id) const { return *collection().workspaces.find(id); }
  // Labels run from the oldest step to the newest. A scope without history gives an empty list,
  // the same as a scope whose steps have all gone.
  std::vector<QString> undoLabels(const QString& scope) const {
    std::vector<QString> labels;
    if (const History* history = store->archive().history.find(scope))
      for (const HistoryEntry& entry : history->undo) labels.push_back(entry.label);
    return labels;
  }
  // Stands in for a change made elsewhere: it copies the archive, alters one existing block's text
  // and hands the whole archive back.
  void editBlock(const QString& id, const QString& text) {
    Archive next = store->archive();
    Block changed = *next.collection.blocks.find(id);
    changed.text = text;
    next.collection.blocks.set(id, changed);
    store->setArchive(std::move(next));
  }

  TemporaryLibrary library;
  // Points at the store that library.open() returns by reference; the fixture does not own it.
  AppStore* store = nullptr;
  ContentRef plan, other, third, hand;
  ScriptedRemoval presenter;
};

TEST_F(WritingTrash, TheMoveToTrashAlertNamesTheWritingOrTheTaskAndItsNestedBlocks) {
  // Starts with the closing quotation mark, so each case supplies the opening words and the title:
  // “Plan followed by this tail.
  const QString named = QStringLiteral("” from every workspace. You can restore it and its connections from Trash.");
  const QString task = QStringLiteral(
      "This removes the task from its original writing and every task view. You can restore it from Trash.");
  struct Case {
    ContentRef ref;
    QString text;
  };
  const std::vector<Case> cases = {
      {plan, QStringLiteral("This removes “Plan") + named},
      {ContentRef::block("TODO"),
       task + QStringLiteral("\n\nIts 2 nested blocks will move to Trash with it and can be restored together.")},
      {ContentRef::block("N1"), QStringLiteral("This removes “first") + named +
                                    QStringLiteral("\n\nIts 1 nested block will move to Trash with it and can be "
                                                   "restored together.")},
      {ContentRef::block("P2"), QStringLiteral("This removes “Tail") + named},
  };
  // Answering no leaves the library as it was, so all four cases can run against the same state.
  presenter.answer = false;
  const Archive before = store->archive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref.id().toStdString());
    requestTrashWriting(*store, presenter, c.ref);
    ASSERT_FALSE(presenter.shown.empty());
    const RemovalAlert& alert = presenter.shown.back();
    EXPECT_EQ(alert.message, QStringLiteral("Move to Trash?"));
    EXPECT_EQ(alert.informative, c.text);
    EXPECT_EQ(alert.buttons[0], QStringLiteral("Move to Trash"));
    EXPECT_EQ(alert.buttons[1], QStringLiteral("Cancel"));
    EXPECT_EQ(alert.destructiveButton, 0);
  }
  // Cancelling changed nothing.
  EXPECT_EQ(store->archive(), before);

  // A thought with nothing to read and no title.
  Collection untitled;
  // The alert is built straight from a collection of its own here, without a store. The scope is
  // asked for with false because this thought is live; the trashed block in the next test passes
  // true.
  const ContentRef empty = addThought(untitled, QString(), library.clock.now());
  EXPECT_EQ(moveToTrashAlert(untitled, *writingRemovalScope(untitled, empty, false)).informative,
            QStringLiteral("This removes “Untitled thought") + named);
}

TEST_F(WritingTrash, TheDeletionAlertPutsCancelFirstAndCountsTheTrashedBranch) {
  // The blocks go to the Trash while their thought is still live, then the thought follows, so
  // each of the three has been trashed in its own right.
  trashWriting(*store, ContentRef::block("TODO"));
  trashWriting(*store, ContentRef::block("P2"));
  trashWriting(*store, plan);
  presenter.answer = false;
  // Taken after the trashing, so the comparison below covers the cancelled deletions alone.
  const Archive before = store->archive();
  const QString tail = QStringLiteral(" and its connections will be deleted. This cannot be undone.");
  struct Case {
    ContentRef ref;
    QString text;
  };
  const std::vector<Case> cases = {
      {plan, QStringLiteral("“Plan”") + tail},
      {ContentRef::block("TODO"),
       QStringLiteral("“Call the printer”") + tail + QStringLiteral("\n\nThis includes its 2 nested blocks.")},
      {ContentRef::block("P2"), QStringLiteral("“Tail”") + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref.id().toStdString());
    requestPermanentlyDeleteWriting(*store, presenter, c.ref);
    ASSERT_FALSE(presenter.shown.empty());
    const RemovalAlert& alert = presenter.shown.back();
    EXPECT_EQ(alert.message, QStringLiteral("Delete permanently?"));
    EXPECT_EQ(alert.informative, c.text);
    EXPECT_EQ(alert.buttons[0], QStringLiteral("Cancel"));
    EXPECT_EQ(alert.buttons[1], QStringLiteral("Delete permanently"));
    EXPECT_EQ(alert.destructiveButton, 1);
  }
  EXPECT_EQ(store->archive(), before);
  // A confirmed deletion logs this call, so its absence shows that cancelling stopped before that
  // point.
  EXPECT_FALSE(library.neighbours.logged("activity.redactPresentation"));

  // One nested block: the singular.
  Collection single;
  const ContentRef holder = addThought(
      single, QStringLiteral("S"), {block("A", BlockKind::paragraph, "a"), block("B", BlockKind::paragraph, "b", 1)},
      library.clock.now());
  // B is indented under A and goes with it, which gives the count of one. The check reads just the
  // end of the text, where the count stands.
  trashBlock(single, QStringLiteral("A"), library.clock.now());
  EXPECT_TRUE(permanentDeletionAlert(single, *writingRemovalScope(single, ContentRef::block("A"), true))
                  .informative.endsWith(QStringLiteral("\n\nThis includes its 1 nested block.")));
  EXPECT_TRUE(single.thoughts.contains(holder.rawID));
}

TEST_F(WritingTrash, AChangeWhileTheAlertIsOpenCancelsWithANotice) {
  // N2 is not the block asked about but lies two levels inside its branch, so the second look must
  // cover nested blocks too.
  presenter.meanwhile = [&] { editBlock(QStringLiteral("N2"), QStringLiteral("changed elsewhere")); };
  requestTrashWriting(*store, presenter, ContentRef::block("TODO"));
  EXPECT_TRUE(collection().trashBlocks.empty());
  EXPECT_EQ(store->interface().notice, kWritingChangedText);

  presenter.meanwhile = {};
  // Clears the first notice, so that the one checked next must come from the second request. That
  // request also puts Plan in the Trash for the deletion that follows.
  store->updateInterface([](InterfaceState& ui) { ui.notice.reset(); });
  requestTrashWriting(*store, presenter, plan);
  EXPECT_TRUE(collection().thoughts.find(plan.rawID)->trashed);
  EXPECT_EQ(store->interface().notice, kWritingTrashedText);

  // Restored elsewhere while its deletion was being confirmed.
  presenter.meanwhile = [&] { restoreWriting(*store, plan); };
  // The restore runs while the alert is open, so by the time the answer arrives Plan is live again
  // and must survive a yes.
  requestPermanentlyDeleteWriting(*store, presenter, plan);
  EXPECT_TRUE(collection().thoughts.contains(plan.rawID));
  EXPECT_EQ(store->interface().notice, kWritingChangedText);
}

TEST_F(WritingTrash, WorkspacesShowingTrashedWritingAreLaidOutAgainAndUndoPutsThemBack) {
  // A copy, not a reference, since the store's collection is about to change.
  const Collection before = collection();
  requestTrashWriting(*store, presenter, plan);

  ASSERT_TRUE(collection().thoughts.find(plan.rawID)->trashed);
  EXPECT_EQ(collection().thoughts.find(plan.rawID)->trashed, library.clock.now());
  // Two automatic cards left: x −370 and 0; the hand-placed card stays.
  const Workspace& w = workspace("W");
  EXPECT_EQ(std::pair(w.cards[0].x, w.cards[0].y), std::pair(0.0, 0.0)) << "the trashed card stays put";
  EXPECT_EQ(std::pair(w.cards[1].x, w.cards[1].y), std::pair(-370.0, 0.0));
  EXPECT_EQ(std::pair(w.cards[2].x, w.cards[2].y), std::pair(0.0, 0.0));
  EXPECT_EQ(std::pair(w.cards[3].x, w.cards[3].y), std::pair(999.0, 555.0));
  EXPECT_EQ(w.center, other);
  const Workspace& v = workspace("V");
  // V was centred on Plan, so it loses its centre, while W keeps Other, which is still live.
  EXPECT_FALSE(v.center);
  // V lists Other, Plan, Third, so the live cards are 0 and 2: their x goes from 5 and 20 to −370
  // and 0.
  EXPECT_EQ(std::pair(v.cards[0].x, v.cards[2].x), std::pair(-370.0, 0.0));
  EXPECT_EQ(workspace("X"), *before.workspaces.find("X")) << "a trashed workspace is left alone";
  EXPECT_TRUE(library.neighbours.logged("content.reconcileSuggestedCards"));
  EXPECT_TRUE(library.neighbours.logged("content.reconcileSuggestions"));

  ASSERT_THAT(undoLabels(other.id()), ElementsAre("Move to Trash"));
  library.clock.advance(1);
  store->transactions().undo();
  // Whole workspaces are compared, so undo must bring back positions, centres and lists exactly,
  // even though the clock has moved on.
  EXPECT_EQ(collection().workspaces, before.workspaces);
  EXPECT_EQ(collection().thoughts, before.thoughts);
}

TEST_F(WritingTrash, TrashingTheWritingInFocusMovesTheFocusAndUndoFromThereBringsItBack) {
  trashWriting(*store, other);
  // The newest opened live thought takes the window; the step is filed there.
  EXPECT_EQ(store->archive().session.focused, plan);
  // The label is under Plan, not Other: the step belongs to the thought that has the focus after
  // the move, and undo from there finds it.
  EXPECT_THAT(undoLabels(plan.id()), ElementsAre("Move to Trash"));
  library.clock.advance(1);
  store->transactions().undo();
  EXPECT_FALSE(collection().thoughts.find(other.rawID)->trashed);

  // A focused block inside trashed writing counts too.
  Archive next = store->archive();
  next.session.focused = ContentRef::block("N1");
  store->setArchive(std::move(next));
  trashWriting(*store, ContentRef::block("TODO"));
  EXPECT_EQ(store->archive().session.focused, plan);

  // With nothing left to read, nothing is in focus.
  for (const ContentRef& ref : {other, third, hand}) trashWriting(*store, ref);
  // Plan is the last live thought by now. Focusing it by hand makes the next step trash the
  // writing in focus with no successor.
  next = store->archive();
  next.session.focused = plan;
  store->setArchive(std::move(next));
  trashWriting(*store, plan);
  EXPECT_FALSE(store->archive().session.focused);
}

TEST_F(WritingTrash, ABlockBranchGoesAndComesBackTogether) {
  trashWriting(*store, ContentRef::block("TODO"));
  const Timestamp trashedAt = library.clock.now();
  for (const char* id : {"TODO", "N1", "N2"}) EXPECT_EQ(collection().trashBlocks.value(id), trashedAt) << id;
  EXPECT_EQ(collection().trashBlocks.size(), 3);
  EXPECT_EQ(store->interface().notice, kWritingTrashedText);

  library.clock.advance(1);
  store->transactions().undo();
  EXPECT_TRUE(collection().trashBlocks.empty());
  library.clock.advance(1);
  store->transactions().redo();
  EXPECT_EQ(collection().trashBlocks.size(), 3);

  library.clock.advance(1);
  EXPECT_TRUE(restoreWriting(*store, ContentRef::block("TODO")));
  EXPECT_TRUE(collection().trashBlocks.empty());
  EXPECT_THAT(undoLabels(other.id()), ElementsAre("Move to Trash", "Restore from Trash"));
  library.clock.advance(1);
  store->transactions().undo();
  EXPECT_EQ(collection().trashBlocks.size(), 3) << "undoing the restore puts the branch back, dates kept";
  // The clock has moved four times by one since the date was noted, so a date taken at the undo
  // would differ.
  EXPECT_EQ(collection().trashBlocks.value("N2"), trashedAt);
}

TEST_F(WritingTrash, RestoringAThoughtIsOneStep) {
  trashWriting(*store, plan);
  library.clock.advance(1);
  EXPECT_TRUE(restoreWriting(*store, plan));
  EXPECT_FALSE(collection().thoughts.find(plan.rawID)->trashed);
  // Two labels mean the restore added one step, so the single undo below reverses it completely.
  EXPECT_THAT(undoLabels(other.id()), ElementsAre("Move to Trash", "Restore from Trash"));
  library.clock.advance(1);
  store->transactions().undo();
  EXPECT_TRUE(collection().thoughts.find(plan.rawID)->trashed);
}

TEST_F(WritingTrash, RestoreRefusesWhatItCannotBringBack) {
  // A standalone task written in Plan, and a passage of Plan, both trashed;
  // then Plan itself.
  Archive next = store->archive();
  // P2 keeps its place in Plan but becomes a to-do with planning of its own, which lets it return
  // while Plan stays in the Trash. P1 remains an ordinary passage and cannot.
  Block task = *next.collection.blocks.find("P2");
  task.kind = BlockKind::todo;
  task.task = TaskPlanning::make(true, library.clock.now());
  next.collection.blocks.set(task.id, task);
  store->setArchive(std::move(next));
  trashWriting(*store, ContentRef::block("P1"));
  trashWriting(*store, ContentRef::block("P2"));
  trashWriting(*store, plan);
  // Counted after the three moves, so the later comparison shows that a refused restore files no
  // undo step.
  const std::size_t steps = undoLabels(other.id()).size();

  EXPECT_FALSE(restoreWriting(*store, ContentRef::block("P1"))) << "its thought is in the Trash";
  EXPECT_TRUE(collection().trashBlocks.contains("P1"));
  EXPECT_FALSE(restoreWriting(*store, third)) << "not in the Trash";
  EXPECT_FALSE(restoreWriting(*store, ContentRef::block("missing")));
  EXPECT_EQ(undoLabels(other.id()).size(), steps);
  EXPECT_TRUE(restoreWriting(*store, ContentRef::block("P2"))) << "a standalone task comes back on its own";

  // While saving is held, restoring returns false and leaves the thought trashed.
  store->saving().hold();
  EXPECT_FALSE(restoreWriting(*store, plan));
  EXPECT_TRUE(collection().thoughts.find(plan.rawID)->trashed);
  presenter.shown.clear();
  // Third is live and Plan is trashed, so each request suits its target, and the hold alone
  // explains why no alert appears.
  requestTrashWriting(*store, presenter, third);
  requestPermanentlyDeleteWriting(*store, presenter, plan);
  EXPECT_TRUE(presenter.shown.empty()) << "a read-only library asks nothing";
  store->saving().release();
}

// Undo steps in two scopes, some of which touched Plan.
class WritingDeletion : public WritingTrash {
protected:
  // Builds a step that changes one block from "before" to "after". The texts need not match the
  // library; the tests go by the label and by which block id the step names.
  static HistoryEntry blockStep(const QString& label, const QString& blockID, double time) {
    HistoryEntry entry;
    entry.label = label;
    entry.time = Timestamp{time};
    Block before = Block::make(blockID, BlockKind::paragraph, QStringLiteral("before"));
    Block after = before;
    after.text = QStringLiteral("after");
    entry.blocks.push_back(ObjectChange<Block>{blockID, before, after});
    return entry;
  }

  void prepare(Archive& stored) override {
    stored.history.set(QStringLiteral("library"),
                       History{{blockStep("edit plan", "P1", 1), blockStep("edit other", "O1", 2)},
                               {blockStep("redo nested", "N2", 3)}});
    stored.history.set(third.id(), History{{blockStep("edit third", "T1", 1), blockStep("edit todo", "TODO", 2)}, {}});
  }

  // Looks for Plan and its five blocks in the tables, connections and workspaces, trashed ones
  // included, and stops at the first hit. The ids are spelled out because a deleted thought can no
  // longer be asked for its blocks.
  bool refersToPlan(const Archive& archive) const {
    const Collection& c = archive.collection;
    const std::set<QString> planBlocks = {"P1", "TODO", "N1", "N2", "P2"};
    for (const QString& id : planBlocks)
      if (c.blocks.contains(id) || c.trashBlocks.contains(id) || c.blockLocations->contains(id)) return true;
    if (c.thoughts.contains(plan.rawID)) return true;
    for (const auto& [id, location] : *c.blockLocations)
      if (location.thoughtID == plan.rawID) return true;
    // A raw id is compared with the block ids just for block refs, so a thought that happened to
    // share such an id would not count.
    const auto isPlan = [&](const ContentRef& ref) {
      return ref == plan || (ref.isBlock() && planBlocks.contains(ref.rawID));
    };
    for (const auto& [id, connection] : c.connections)
      if (isPlan(connection.a) || isPlan(connection.b)) return true;
    for (const auto& [id, workspace] : c.workspaces) {
      if (workspace.center && isPlan(*workspace.center)) return true;
      for (const Card& shown : workspace.cards)
        if (isPlan(shown.ref)) return true;
      for (const ContentRef& ref : workspace.excluded)
        if (isPlan(ref)) return true;
      for (const ContentRef& ref : workspace.declined)
        if (isPlan(ref)) return true;
    }
    return false;
  }
};

TEST_F(WritingDeletion, NothingRefersToADeletedThoughtAndItIsOnDisk) {
  ASSERT_EQ(collection().connections.size(), 2) << "one reference and one manual connection";
  trashWriting(*store, plan);
  // Copied after the move to the Trash, so a difference later comes from the deletion.
  const std::optional<ActivityLedger> ledger = store->archive().activity;
  library.neighbours.clear();

  requestPermanentlyDeleteWriting(*store, presenter, plan);

  const auto check = [&](const Archive& archive) {
    EXPECT_FALSE(refersToPlan(archive));
    // Empty, since the reference from Other and the manual connection from Third both ended in the
    // deleted writing.
    EXPECT_TRUE(archive.collection.connections.empty());
    EXPECT_EQ(archive.collection.thoughts.size(), 3);
    // Only the steps that changed the deleted writing went, the rest kept their order.
    EXPECT_THAT(undoLabels(QStringLiteral("library")), ElementsAre("edit other"));
    EXPECT_TRUE(archive.history.find(QStringLiteral("library"))->redo.empty());
    EXPECT_THAT(undoLabels(third.id()), ElementsAre("edit third"));
    EXPECT_TRUE(undoLabels(other.id()).empty()) << "the Move to Trash step went too";
  };
  check(store->archive());
  // Checked before reading the file back: the save must be finished when the request returns, with
  // no waiting here.
  EXPECT_FALSE(store->saving().needsSave());
  check(library.readBack());
  EXPECT_NE(store->archive().activity, ledger) << "the ledger was redacted";
  // Exactly what went: the thought and its blocks, nothing merely absent.
  EXPECT_TRUE(library.neighbours.logged("activity.redact thoughts=" + plan.rawID.toStdString() +
                                        " blocks=N1,N2,P1,P2,TODO workspaces="));
  EXPECT_TRUE(library.neighbours.logged("activity.redactPresentation"));
  EXPECT_FALSE(store->interface().notice == kWritingChangedText);
}

TEST_F(WritingDeletion, ADeletedBlockLeavesEveryListThatHeldIt) {
  // "Hand" lists the to-do too (a duplicate listing, as a sync may leave).
  Archive next = store->archive();
  Thought listing = *next.collection.thoughts.find(hand.rawID);
  listing.blocks.push_back(QStringLiteral("TODO"));
  next.collection.thoughts.set(hand.rawID, listing);
  store->setArchive(std::move(next));
  trashWriting(*store, ContentRef::block("TODO"));

  permanentlyDeleteWriting(*store, ContentRef::block("TODO"));

  for (const char* id : {"TODO", "N1", "N2"}) {
    EXPECT_FALSE(collection().blocks.contains(id)) << id;
    EXPECT_FALSE(collection().trashBlocks.contains(id)) << id;
  }
  EXPECT_THAT(collection().thoughts.find(plan.rawID)->blocks, ElementsAre("P1", "P2"));
  EXPECT_THAT(collection().thoughts.find(hand.rawID)->blocks, ElementsAre("H1"));
  EXPECT_THAT(undoLabels(third.id()), ElementsAre("edit third"));
  // "edit plan" stays this time, because it changed P1, which is not part of the deleted branch.
  EXPECT_THAT(undoLabels(QStringLiteral("library")), ElementsAre("edit plan", "edit other"));
}

// A write that fails after a deletion is the storage error; nothing says the
// writing is gone from the disk, and the deletion waits in memory to be saved.
TEST(WritingDeletionOnAFullDisk, TheFailedWriteIsTheStorageError) {
  FullDiskVfs disk(FullDiskVfs::kUnlimited); // outlives the library's connections
  TemporaryLibrary library;
  Archive stored;
  stored.collection = libraryWithThoughts({"Kept", "Gone"}, library.clock.now());
  const QString gone = thoughtTitled(stored.collection, "Gone");
  // The thought is marked as trashed in the archive before it is written, so the store opens with
  // it already in the Trash.
  Thought trashed = *stored.collection.thoughts.find(gone);
  trashed.trashed = library.clock.now();
  stored.collection.thoughts.set(gone, trashed);
  library.writeLibrary(stored);
  AppStore& store = library.open();

  // Room runs out after the library has been written and opened, so the deletion's save is the
  // write that fails.
  disk.setRoom(0);
  permanentlyDeleteWriting(store, ContentRef::thought(gone));
  EXPECT_FALSE(store.archive().collection.thoughts.contains(gone));
  ASSERT_TRUE(store.saving().error().has_value());
  EXPECT_TRUE(store.saving().needsSave());
  EXPECT_FALSE(store.interface().notice) << "no sentence claims the deletion";
  // Memory and disk differ at this point: the store has dropped the thought while the file still
  // holds it.
  EXPECT_TRUE(library.readBack().collection.thoughts.contains(gone));

  disk.setRoom(FullDiskVfs::kUnlimited);
  // With room again, finishing the pending save is enough to carry the deletion to disk; it is not
  // requested a second time.
  EXPECT_TRUE(await(store.saving().finishPendingSave()));
  EXPECT_FALSE(library.readBack().collection.thoughts.contains(gone));
}

} // namespace
} // namespace velmora::testing

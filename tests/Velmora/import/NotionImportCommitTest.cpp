// GCC 12 reports a false overlap in an inlined std::string copy in this file.
#pragma GCC diagnostic ignored "-Wrestrict"
// Committing a prepared import in the store, on a temporary library: the
// pages and the "From Notion" workspace reach the library file, the batch is
// kept with "Before import.json", one undo step and one activity event; a
// refusal or a failed step changes nothing and leaves the batch in staging.
#include "../store/StoreTestSupport.h"

#include "Velmora/import/KeptBatches.h"
#include "Velmora/import/NotionImportCommit.h"

#include "bench/support/NotionPlanGenerator.h"
#include "core/import/ImportFiles.h"
#include "core/import/NotionImportReport.h"
#include "tests/support/FullDiskVfs.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace velmora::testing {
namespace {

// Gives the page ids, which is what the importNotion selection is made of; the ids of the
// resulting thoughts come from thoughtID() instead.
QSet<QString> allPages(const NotionImportPlan& plan) {
  QSet<QString> ids;
  for (const NotionImportPage& page : plan.pages) ids.insert(page.id);
  return ids;
}

// Sorted because the activity event is compared as one exact string, whose member list runs in
// ascending id order whatever the order of the plan's pages.
std::vector<QString> sortedThoughts(const NotionImportPlan& plan) {
  std::vector<QString> ids;
  for (const NotionImportPage& page : plan.pages) ids.push_back(page.thoughtID());
  std::ranges::sort(ids);
  return ids;
}

// The members are public because the failure cases reach them through a NotionImportCommit
// reference from inside a test class derived from it, where the language refuses protected access.
class NotionImportCommit : public ::testing::Test {
public:
  void SetUp() override { openLibrary(); }

  // The library file has to be written before the store opens it. Events are drained and the
  // neighbours' log is cleared last, so what opening the library logged can't be mistaken for the
  // work of a commit.
  void openLibrary() {
    Archive stored;
    stored.collection = libraryWithThoughts({"One", "Two"}, library.clock.now());
    library.writeLibrary(stored);
    store = &library.open();
    ASSERT_FALSE(store->readOnly());
    drainEvents();
    library.neighbours.clear();
  }

  // A prepared batch folder in staging, as preparation leaves it.
  NotionImportPlan prepare(int pages = 30, int seed = 1) {
    testplan::PlanShape shape;
    shape.pages = pages;
    shape.seed = seed;
    // The seed, padded to twelve digits, ends the batch id: seed 1 gives
    // 0E984725-C51C-4BF4-9960-000000000001. The folder name also comes from the seed, so calling
    // prepare twice with one seed gives the same batch id and staging path, which the
    // repeated-import test relies on.
    shape.batchID = QStringLiteral("0E984725-C51C-4BF4-9960-%1").arg(seed, 12, 10, QLatin1Char('0'));
    shape.folder = QDir(staging.path()).filePath(QStringLiteral("batch-%1").arg(seed));
    NotionImportPlan plan = testplan::generatePlan(shape);
    EXPECT_TRUE(ImportFiles::makeFolders(plan.folder + "/files", 0700).has_value());
    // The report doubles as the marker the tests look for: found in the staging folder, the batch
    // is still there or came back; found under kept(), it was moved.
    EXPECT_TRUE(ImportFiles::writeAtomically(plan.folder + "/" + kImportReportName,
                                             *encodeImportReport(NotionImportManifest::of(plan)), 0600)
                    .has_value());
    return plan;
  }

  // Leaving out the selection means all pages. An empty set is a real choice and is passed on as
  // it is, which is how the test of choosing nothing works. Waits for the outcome, so a test that
  // must look at the store half-way calls importNotion itself.
  NotionCommitOutcome commit(const NotionImportPlan& plan, std::optional<QSet<QString>> selected = std::nullopt) {
    return await(importNotion(*store, NotionImportWork{library.disk(), work}, plan, selected.value_or(allPages(plan))));
  }

  // Only builds the path where a batch of this id would be kept; the caller checks whether it
  // exists.
  QString kept(const NotionImportPlan& plan) const {
    return QDir(keptBatches::folderBeside(store->file())).filePath(plan.id);
  }

  // The store, the library file and the batch as they were.
  void expectNothingChanged(const Archive& before, const NotionImportPlan& plan) {
    EXPECT_EQ(store->archive().collection, before.collection);
    EXPECT_EQ(store->archive().history, before.history);
    EXPECT_FALSE(store->readOnly()) << "the hold is released";
    // Read from the file and not from the store, so a failed commit that restored memory but left
    // pages on disk would be caught.
    EXPECT_EQ(library.readBack().collection, before.collection);
    EXPECT_TRUE(QFileInfo::exists(plan.folder + "/" + kImportReportName)) << "the batch is back in staging";
    EXPECT_FALSE(QFileInfo::exists(kept(plan)));
  }

  // Returns "success" for a good outcome, so a text that isn't empty doesn't prove failure; the
  // tests check the outcome itself as well.
  std::string failureOf(const NotionCommitOutcome& outcome) {
    return outcome ? std::string("success") : outcome.error().description().toStdString();
  }

  TemporaryLibrary library;
  // Borrowed from the library. It has to be set again after the library is reopened or restarted.
  AppStore* store = nullptr;
  QTemporaryDir staging;
  // Declared last, so it is destroyed first, while the staging folder and the library its tasks
  // work on still exist.
  TaskQueue work;
};

TEST_F(NotionImportCommit, PagesJoinTheLibraryAsOneUndoableStep) {
  const NotionImportPlan plan = prepare();
  // A copy, since the commit changes the archive the store holds.
  const Archive before = store->archive();
  const NotionCommitOutcome outcome = commit(plan);
  ASSERT_TRUE(outcome) << failureOf(outcome);
  EXPECT_EQ(outcome->imported, 30);
  EXPECT_EQ(outcome->skipped, 0);
  ASSERT_TRUE(outcome->workspaceID);
  EXPECT_EQ(store->archive().collection, outcome->collection);
  EXPECT_FALSE(store->readOnly());
  EXPECT_FALSE(store->saving().needsSave()) << "the library file already holds it";

  // The batch moved whole, with the library as it was before.
  EXPECT_FALSE(QFileInfo::exists(plan.folder));
  EXPECT_TRUE(QFileInfo::exists(kept(plan) + "/" + kImportReportName));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(keptBatches::folderBeside(store->file())).constData(), &info), 0);
  // The mask drops the file type bits: a folder's mode of 040700 becomes 0700, meaning access for
  // the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const auto safety = LibraryDisk::readJSON(kept(plan) + "/" + keptBatches::kBeforeImport);
  ASSERT_TRUE(safety.has_value());
  EXPECT_EQ(safety->collection, before.collection);

  // One step, in the lifecycle scope; undo takes the pages away again.
  const History* lifecycle = store->archive().history.find(undoScopes::lifecycle);
  ASSERT_NE(lifecycle, nullptr);
  // Thirty pages and a workspace still make a single entry, so one undo is enough to take them all
  // back.
  ASSERT_EQ(lifecycle->undo.size(), 1u);
  EXPECT_EQ(lifecycle->undo.back().label, QStringLiteral("Import from Notion"));
  EXPECT_FALSE(lifecycle->undo.back().coalescingKey.has_value());
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("Import from Notion"));

  // One activity event about the batch, covering the new thoughts in order.
  std::string members;
  // The comma goes before each id but the first, so ids a, b and c become "a,b,c" with none left
  // over at the end.
  for (const QString& id : sortedThoughts(plan)) {
    if (!members.empty()) members += ',';
    members += id.toStdString();
  }
  // The event ends with the operation id stored in the undo step, which ties the two together.
  // Counting whole matching lines also catches an event logged twice.
  const std::string event = "activity.event imported import:" + plan.id.toStdString() + " Imported from Notion [" +
                            members + "] " + lifecycle->undo.back().activityOperationID->toStdString();
  EXPECT_EQ(std::ranges::count(library.neighbours.log, event), 1);
  EXPECT_TRUE(library.neighbours.logged("intelligence.prepare names"));
  EXPECT_TRUE(library.neighbours.logged("notion.scheduleDescriptionRepair"));

  // The library file holds it: a relaunch finds the pages and the workspace.
  store = &library.restart();
  AppStore& reopened = *store;
  const Collection& read = reopened.archive().collection;
  for (const NotionImportPage& page : plan.pages) EXPECT_TRUE(read.thoughts.contains(page.thoughtID()));
  ASSERT_TRUE(read.workspaces.contains(*outcome->workspaceID));
  EXPECT_EQ(read.workspaces.find(*outcome->workspaceID)->title, QStringLiteral("From Notion"));

  // Undoing after the restart shows that the undo step was saved in the library file along with
  // the pages.
  reopened.transactions().undo();
  EXPECT_EQ(reopened.archive().collection, before.collection);
  EXPECT_TRUE(QFileInfo::exists(kept(plan))) << "undo touches no file";
}

TEST_F(NotionImportCommit, TheStepAndTheFileKeepLiveCamerasOfOtherWorkspaces) {
  // Another workspace whose camera moved on screen, not yet in the library value.
  Archive withWorkspace = store->archive();
  withWorkspace.collection.workspaces.set("W-other",
                                          Workspace::make("W-other", "Other", std::nullopt, {}, library.clock));
  store->setArchive(withWorkspace);
  // Moves the camera after the archive was set, so zoom 0.5 and pan 10, 20 are newer than what the
  // workspace was made with. The checks below look for 0.5 and 20 in the file.
  store->moveCanvasCamera("W-other", CanvasViewport{0.5, 10, 20});

  ASSERT_TRUE(commit(prepare(4)));
  const HistoryEntry& step = store->archive().history.find(undoScopes::lifecycle)->undo.back();
  // Had the camera move been recorded as part of the import, W-other would be listed here too, and
  // undoing the import would touch it.
  ASSERT_EQ(step.workspaces.size(), 1u) << "only the new workspace";
  EXPECT_NE(step.workspaces[0].key, QStringLiteral("W-other"));
  const Workspace written = *library.readBack().collection.workspaces.find("W-other");
  EXPECT_EQ(written.zoom, 0.5);
  EXPECT_EQ(written.panY, 20);
}

TEST_F(NotionImportCommit, TheStepEmptiesEveryRedoStack) {
  const QString one = thoughtTitled(store->archive().collection, "One");
  commitBlockText(*store, firstBlockOf(store->archive().collection, one), "Edited");
  store->transactions().undo();
  // Editing and undoing leaves something to redo. Without this check the loop below could pass
  // with stacks that were empty all along.
  ASSERT_FALSE(store->transactions().redoLabel().isEmpty());
  ASSERT_TRUE(commit(prepare()));
  for (const auto& [scope, history] : store->archive().history)
    EXPECT_TRUE(history.redo.empty()) << scope.toStdString();
}

TEST_F(NotionImportCommit, RefusalsChangeNothing) {
  const NotionImportPlan plan = prepare(5);
  ASSERT_TRUE(commit(plan));
  // The baseline is taken after the first commit, as its pages are meant to stay; the later
  // attempts must add nothing to them.
  const Archive after = store->archive();

  // The same batch again: its folder is already kept.
  const NotionImportPlan again = prepare(5);
  NotionCommitOutcome outcome = commit(again);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().description(),
            QStringLiteral("This import is already saved. Choose the export again to add any remaining pages."));
  EXPECT_EQ(store->archive().collection, after.collection);
  EXPECT_EQ(store->archive().history, after.history);
  EXPECT_TRUE(QFileInfo::exists(again.folder)) << "the prepared batch stays where it was";
  EXPECT_FALSE(store->readOnly());

  // Nothing chosen: nothing moves, nothing is written.
  const NotionImportPlan other = prepare(5, 2);
  // Choosing no pages counts as a success with zero imported, not as an error, and the batch is
  // not moved to the kept ones.
  outcome = commit(other, QSet<QString>{});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->imported, 0);
  EXPECT_EQ(outcome->collection, after.collection);
  EXPECT_TRUE(QFileInfo::exists(other.folder));
  EXPECT_FALSE(QFileInfo::exists(kept(other)));
}

TEST_F(NotionImportCommit, ACommitThatImportsNothingKeepsTheBatchWithoutAStep) {
  const NotionImportPlan plan = prepare(5);
  ASSERT_TRUE(commit(plan));
  const Archive after = store->archive();
  // Drops the first commit's activity event, which the loop at the end would otherwise find.
  library.neighbours.clear();
  testplan::PlanShape shape;
  shape.pages = 5;
  // A new batch id gets past the check for an already kept batch, so the commit goes on to compare
  // pages. All five are already in the library: 0 imported, 5 skipped.
  shape.batchID = QStringLiteral("6F9619FF-8B86-4011-B42D-00C04FC964FF");
  shape.folder = QDir(staging.path()).filePath("second");
  const NotionImportPlan same = testplan::generatePlan(shape);
  ASSERT_TRUE(ImportFiles::makeFolders(same.folder, 0700).has_value());
  const NotionCommitOutcome outcome = commit(same);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->imported, 0);
  EXPECT_EQ(outcome->skipped, 5);
  EXPECT_EQ(store->archive().history, after.history) << "no step";
  EXPECT_TRUE(QFileInfo::exists(kept(same) + "/" + keptBatches::kBeforeImport));
  for (const std::string& entry : library.neighbours.log) EXPECT_EQ(entry.find("activity.event"), std::string::npos);
}

TEST_F(NotionImportCommit, AReadOnlyLibraryRefusesBeforeMerging) {
  // Cleared before closing so that no pointer to the closed store is left. The damaged file is put
  // in place while the library is closed, and the next open comes up read-only.
  store = nullptr;
  library.close();
  library.writeDamagedLibrary();
  store = &library.open();
  ASSERT_TRUE(store->readOnly());
  const NotionImportPlan plan = prepare(3);
  const NotionCommitOutcome outcome = commit(plan);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().description(), QStringLiteral("Restore your library before importing pages."));
  EXPECT_TRUE(QFileInfo::exists(plan.folder));
}

TEST_F(NotionImportCommit, EachFailingStepLeavesTheStoreAndTheBatchAsTheyWere) {
  struct Case {
    const char* name;
    // Arranges the failure; returns what undoes it.
    std::function<std::function<void()>(NotionImportCommit&, const NotionImportPlan&)> arrange;
  };
  const std::vector<Case> cases{
      {"the sync capture",
       [](NotionImportCommit& t, const NotionImportPlan&) {
         t.library.neighbours.capture->fail = true;
         return std::function<void()>([&t] { t.library.neighbours.capture->fail = false; });
       }},
      {"the kept-batches folder",
       [](NotionImportCommit& t, const NotionImportPlan&) {
         const QString folder = keptBatches::folderBeside(t.store->file());
         // A plain file now takes the folder's name, so the folder can't be made. Whatever stands
         // there is removed first, since an earlier case may have created it.
         QDir(folder).removeRecursively();
         QFile file(folder);
         EXPECT_TRUE(file.open(QIODevice::WriteOnly));
         return std::function<void()>([folder] { QFile::remove(folder); });
       }},
      {"the move",
       [](NotionImportCommit&, const NotionImportPlan& plan) {
         // With the batch folder renamed, the move has no source. The returned function puts it
         // back, because the shared checks expect the report in staging.
         const QString aside = plan.folder + "-aside";
         QDir().rename(plan.folder, aside);
         return std::function<void()>([plan, aside] { QDir().rename(aside, plan.folder); });
       }},
      {"the safety copy",
       [](NotionImportCommit&, const NotionImportPlan& plan) {
         // A folder where the file goes.
         QDir().mkpath(plan.folder + "/" + keptBatches::kBeforeImport + "/x");
         return std::function<void()>(
             [plan] { QDir(plan.folder + "/" + keptBatches::kBeforeImport).removeRecursively(); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round uses seed 1 and so the same batch id and folder. That works only if the round
    // before left nothing kept, and it is why the staging folder is removed at the end of each
    // round.
    const NotionImportPlan plan = prepare(4);
    const Archive before = store->archive();
    const std::function<void()> undo = c.arrange(*this, plan);
    const NotionCommitOutcome outcome = commit(plan);
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(failureOf(outcome).empty());
    // Has to run before the checks: two of the cases change the batch or the place of the kept
    // folder, which the checks look at.
    undo();
    expectNothingChanged(before, plan);
    QDir(plan.folder).removeRecursively();
  }
}

// Not a test of the fixture, whose SetUp opens the library before the test body could install the
// disk. Declared first, the disk also outlives the store that writes through it.
TEST(NotionImportCommitOnAFullDisk, AFailedLibraryWriteMovesTheBatchBack) {
  // Installed before the store opens the library, so its writes go through it.
  FullDiskVfs disk(FullDiskVfs::kUnlimited);
  TemporaryLibrary library;
  Archive stored;
  stored.collection = libraryWithThoughts({"One"}, library.clock.now());
  library.writeLibrary(stored);
  AppStore& store = library.open();
  drainEvents();
  QTemporaryDir staging;
  testplan::PlanShape shape;
  shape.pages = 20;
  shape.folder = QDir(staging.path()).filePath("batch");
  const NotionImportPlan plan = testplan::generatePlan(shape);
  ASSERT_TRUE(ImportFiles::makeFolders(plan.folder, 0700).has_value());
  const Archive before = store.archive();

  // The room is taken away only once the library is open and its events are drained, so the set-up
  // succeeds and the commit is what meets the full disk. It is given back before the file is read
  // again.
  disk.setRoom(0);
  TaskQueue work;
  const NotionCommitOutcome outcome =
      await(importNotion(store, NotionImportWork{library.disk(), work}, plan, allPages(plan)));
  disk.setRoom(FullDiskVfs::kUnlimited);
  ASSERT_FALSE(outcome);
  // Shows that the disk really refused a write, so the failure didn't come from an earlier check.
  EXPECT_GT(disk.refusals(), 0);
  EXPECT_EQ(store.archive().collection, before.collection);
  EXPECT_EQ(store.archive().history, before.history);
  EXPECT_FALSE(store.readOnly());
  // The staging folder was made without a safety copy. Finding one there shows that the commit got
  // as far as writing it before the library write failed.
  EXPECT_TRUE(QFileInfo::exists(plan.folder + "/" + keptBatches::kBeforeImport))
      << "the batch came back, safety copy and all";
  EXPECT_FALSE(QFileInfo::exists(QDir(keptBatches::folderBeside(store.file())).filePath(plan.id)));
  EXPECT_EQ(library.readBack().collection, before.collection);
}

TEST_F(NotionImportCommit, TheStoreRefusesEditsWhileTheCommitRuns) {
  const NotionImportPlan plan = prepare(3);
  // The capture is held at a gate, so the commit stops half-way.
  auto gate = std::make_shared<Gate>();
  library.neighbours.capture->gate = gate;
  // Started without waiting, unlike commit(), which would block here for good because the gate is
  // opened further down on this same thread.
  Pending<NotionCommitOutcome> running =
      importNotion(*store, NotionImportWork{library.disk(), work}, plan, allPages(plan));
  // The store is looked at only after the commit has reached the gate; sooner, the hold might not
  // be in place yet.
  ASSERT_TRUE(gate->awaitReached());
  EXPECT_TRUE(store->readOnly());
  EXPECT_TRUE(store->saving().held());
  // The gate has to open before the outcome is awaited, or the commit could never end. The hold is
  // then expected to be gone.
  gate->open();
  library.neighbours.capture->gate.reset();
  ASSERT_TRUE(await(running));
  EXPECT_FALSE(store->readOnly());
}

} // namespace
} // namespace velmora::testing

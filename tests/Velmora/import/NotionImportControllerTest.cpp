// The import sheet's controller, headless, on a temporary library: choosing
// an export, its preparation on the worker with filtered progress, review,
// discarding, superseding and committing, each published field watched.
#include "../store/StoreTestSupport.h"

#include "Velmora/import/ExportPicker.h"
#include "Velmora/import/InterruptedImports.h"
#include "Velmora/import/KeptBatches.h"
#include "Velmora/import/NotionImportController.h"
#include "Velmora/import/NotionImportStaging.h"

#include "bench/support/NotionExportGenerator.h"
#include "core/import/NotionImportBatch.h"
#include "core/import/NotionImportReport.h"
#include "core/storage/WritingAssetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <mutex>

namespace velmora::testing {
namespace {

class AnsweringPicker final : public ExportPicker {
public:
  void pickExport(std::function<void(std::optional<QString>)> picked) override {
    ++asked;
    picked(answer);
  }
  std::optional<QString> answer;
  int asked = 0;
};

// Counts one signal's emissions (this test program has no Qt Test, so no
// QSignalSpy).
class EmissionCount {
public:
  template <class Signal>
  EmissionCount(NotionImportController& c, Signal signal) {
    QObject::connect(&c, signal, &c, [this] { ++count_; });
  }
  int count() const { return count_; }

private:
  int count_ = 0;
};

// One count per published field, in the order the controller declares them.
struct ControllerSpies {
  explicit ControllerSpies(NotionImportController& c)
      : plan(c, &NotionImportController::planChanged),
        progress(c, &NotionImportController::progressChanged),
        error(c, &NotionImportController::errorChanged),
        selected(c, &NotionImportController::selectedChanged),
        result(c, &NotionImportController::resultChanged),
        committing(c, &NotionImportController::committingChanged) {}
  EmissionCount plan, progress, error, selected, result, committing;
};

// The batches in every claimed folder of the staging root.
QStringList batchesIn(const QString& root) {
  QStringList batches;
  for (const QFileInfo& claim : QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
    batches << QDir(claim.filePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  return batches;
}

class NotionImportSheetController : public ::testing::Test {
public:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"One"}, library.clock.now());
    library.writeLibrary(stored);
    store = &library.open();
    drainEvents();
  }

  QString exportZip(int pages, const QString& name = QStringLiteral("Export.zip")) {
    testexport::NotionExportShape shape;
    shape.pages = pages;
    const QString path = QDir(exports.path()).filePath(name);
    testexport::writeZip(path, testexport::generateExport(shape));
    return path;
  }

  NotionImportController& make(std::function<void(const QString&)> observe = {}) {
    controller = std::make_unique<NotionImportController>(NotionImportControllerSetup{
        picker, library.disk(), work, cache.path(), NotionConversionSettings{}, std::move(observe)});
    spies = std::make_unique<ControllerSpies>(*controller);
    return *controller;
  }

  QString root() const { return QDir(cache.path()).filePath(notionStaging::kFolderName); }

  bool awaitPlan() {
    return waitUntil([&] { return controller->plan() || controller->error() || !controller->progress(); }) &&
           controller->plan();
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  QTemporaryDir cache;
  QTemporaryDir exports;
  AnsweringPicker picker;
  TaskQueue work;
  std::unique_ptr<NotionImportController> controller;
  std::unique_ptr<ControllerSpies> spies;
};

TEST_F(NotionImportSheetController, ChoosingReviewingAndCommittingPublishEachStep) {
  NotionImportController& c = make();
  picker.answer = exportZip(12);
  c.choose();
  EXPECT_EQ(picker.asked, 1);
  EXPECT_EQ(c.progress(), QStringLiteral("Reading export…")) << "shown before the worker reports";
  ASSERT_TRUE(awaitPlan()) << c.error().value_or(QString()).toStdString();

  // Reviewing: every page chosen, the batch in the staging root.
  const NotionImportPlan& plan = *c.plan();
  EXPECT_EQ(plan.pages.size(), 12u);
  EXPECT_EQ(c.selected().size(), 12);
  EXPECT_FALSE(c.progress());
  EXPECT_EQ(QFileInfo(QFileInfo(plan.folder).absolutePath()).absolutePath(), root()) << "in the controller's claim";
  EXPECT_EQ(spies->plan.count(), 1);
  EXPECT_EQ(spies->selected.count(), 1);
  EXPECT_EQ(spies->error.count(), 0);
  EXPECT_EQ(spies->result.count(), 0);

  // Committing: busy first, the store's part after one turn of the loop.
  const QString batch = plan.id;
  const QString staged = plan.folder;
  c.commit(*store);
  EXPECT_TRUE(c.committing());
  EXPECT_EQ(spies->committing.count(), 1);
  c.choose();
  c.prepare(picker.answer.value());
  c.discard();
  EXPECT_EQ(picker.asked, 1) << "nothing starts while committing";
  EXPECT_TRUE(c.plan());
  ASSERT_TRUE(waitUntil([&] { return !c.committing(); }));
  ASSERT_TRUE(c.result()) << c.error().value_or(QString()).toStdString();
  EXPECT_EQ(c.result()->imported, 12);
  EXPECT_TRUE(c.result()->workspaceID);
  EXPECT_EQ(spies->committing.count(), 2);
  EXPECT_EQ(spies->result.count(), 1);
  EXPECT_EQ(store->archive().collection.thoughts.size(), 13);
  EXPECT_FALSE(QFileInfo::exists(staged));
  const QString kept = QDir(keptBatches::folderBeside(store->file())).filePath(batch);
  EXPECT_TRUE(QFileInfo::exists(kept + "/" + kImportReportName));
  EXPECT_TRUE(QFileInfo::exists(kept + "/" + NotionImporter::kOriginalArchiveName));

  // A plan is committed once.
  c.commit(*store);
  EXPECT_FALSE(c.committing());
  EXPECT_EQ(spies->committing.count(), 2);

  // Discarding after the commit leaves the kept batch alone and keeps the result.
  c.discard();
  c.finishFileWork();
  EXPECT_FALSE(c.plan());
  EXPECT_TRUE(c.result());
  EXPECT_TRUE(QFileInfo::exists(kept + "/" + kImportReportName));

  // Another export clears result, error and selection and makes a new batch.
  c.prepare(exportZip(3, QStringLiteral("Second.zip")));
  EXPECT_FALSE(c.result());
  EXPECT_TRUE(c.selected().isEmpty());
  ASSERT_TRUE(awaitPlan());
  EXPECT_NE(c.plan()->id, batch);
  EXPECT_EQ(c.selected().size(), 3);
}

TEST_F(NotionImportSheetController, OnlyAttachmentsOfChosenPagesAreCopied) {
  NotionImportController& c = make();
  // Pages 0, 4 and 8 carry a picture each.
  c.prepare(exportZip(9));
  ASSERT_TRUE(awaitPlan());
  QSet<QString> chosen;
  for (const NotionImportPage& page : c.plan()->pages)
    if (page.title == testexport::generatedPageTitle(4) || page.title == testexport::generatedPageTitle(5))
      chosen.insert(page.id);
  ASSERT_EQ(chosen.size(), 2);
  c.setSelected(chosen);
  c.commit(*store);
  ASSERT_TRUE(waitUntil([&] { return !c.committing(); }));
  ASSERT_TRUE(c.result()) << c.error().value_or(QString()).toStdString();
  EXPECT_EQ(c.result()->imported, 2);
  const QDir attachments(QFileInfo(store->file()).absoluteDir().filePath(QStringLiteral("Attachments")));
  EXPECT_EQ(attachments.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "page 4's picture only";
}

TEST_F(NotionImportSheetController, ProgressReachesTheSheetForEveryFiftiethCountAndTheCopyStep) {
  const std::vector<std::pair<const char*, bool>> texts = {
      {"Reading 50 files…", true},           {"Reading 49 files…", false},
      {"Reading 100 files…", true},          {"Preparing page 150 of 160…", true},
      {"Preparing page 151 of 160…", false}, {"Keeping the original export…", true},
      {"Reading 1,250 files…", true},        {"Reading 5 files…", false},
  };
  for (const auto& [text, forwarded] : texts)
    EXPECT_EQ(NotionImportController::forwardsProgress(QString::fromUtf8(text)), forwarded) << text;

  std::mutex mutex;
  QStringList sent;
  NotionImportController& c = make([&](const QString& text) {
    std::lock_guard lock(mutex);
    sent << text;
  });
  QStringList shown;
  QObject::connect(&c, &NotionImportController::progressChanged, &c, [&] {
    if (c.progress()) shown << *c.progress();
  });
  // 120 pages and 30 pictures: 150 files.
  c.prepare(exportZip(120));
  ASSERT_TRUE(awaitPlan());
  QStringList expected{QStringLiteral("Reading export…")};
  for (const QString& text : sent)
    if (NotionImportController::forwardsProgress(text) && text != expected.back()) expected << text;
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(shown.contains(QStringLiteral("Reading 50 files…")));
  EXPECT_TRUE(shown.contains(QStringLiteral("Reading 100 files…")));
  EXPECT_FALSE(shown.contains(QStringLiteral("Reading 120 files…")));
  EXPECT_EQ(shown.back(), QStringLiteral("Keeping the original export…"));
}

TEST_F(NotionImportSheetController, DiscardingDeletesTheBatchAndKeepsErrorSelectionAndResult) {
  NotionImportController& c = make();
  // A failed first read leaves its error; the next one's plan is then discarded.
  const QString empty = QDir(exports.path()).filePath(QStringLiteral("Empty"));
  ASSERT_TRUE(QDir().mkpath(empty));
  c.prepare(empty);
  ASSERT_TRUE(waitUntil([&] { return c.error().has_value(); }));
  EXPECT_EQ(*c.error(), NotionImportError::noPages().description());
  EXPECT_FALSE(c.progress());
  EXPECT_FALSE(c.plan());

  c.prepare(exportZip(4));
  EXPECT_FALSE(c.error()) << "a new read clears the old error";
  ASSERT_TRUE(awaitPlan());
  const QString folder = c.plan()->folder;
  ASSERT_TRUE(QFileInfo::exists(folder));
  c.setSelected({c.plan()->pages.front().id});
  const int selectedChanges = spies->selected.count();
  c.discard();
  c.finishFileWork();
  EXPECT_FALSE(c.plan());
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(c.selected().size(), 1) << "the selection stays";
  EXPECT_EQ(spies->selected.count(), selectedChanges);
  EXPECT_TRUE(batchesIn(root()).isEmpty());

  // Discarding while reading: the read stops, removes its batch and shows nothing.
  Gate gate;
  std::atomic<bool> held{false};
  NotionImportController& reading = make([&](const QString&) {
    if (!held.exchange(true)) gate.wait();
  });
  reading.prepare(exportZip(40, QStringLiteral("Large.zip")));
  ASSERT_TRUE(gate.awaitReached());
  EXPECT_EQ(batchesIn(root()).size(), 1) << "the batch exists while reading";
  reading.discard();
  EXPECT_FALSE(reading.progress());
  gate.open();
  reading.finishFileWork();
  drainEvents();
  EXPECT_FALSE(reading.error());
  EXPECT_FALSE(reading.plan());
  EXPECT_TRUE(batchesIn(root()).isEmpty());
}

TEST_F(NotionImportSheetController, ASupersededPreparationDeletesItsBatchAndNeverPublishes) {
  Gate gate;
  std::atomic<bool> held{false};
  NotionImportController& c = make([&](const QString&) {
    if (!held.exchange(true)) gate.wait();
  });
  c.prepare(exportZip(40, QStringLiteral("First.zip")));
  ASSERT_TRUE(gate.awaitReached());
  c.prepare(exportZip(5, QStringLiteral("Second.zip")));
  EXPECT_EQ(c.progress(), QStringLiteral("Reading export…"));
  gate.open();
  ASSERT_TRUE(awaitPlan());
  EXPECT_EQ(c.plan()->name, QStringLiteral("Second"));
  EXPECT_EQ(spies->plan.count(), 1);
  c.finishFileWork();
  EXPECT_EQ(batchesIn(root()), QStringList{c.plan()->id}) << "the first batch is gone";
  EXPECT_FALSE(c.error());
}

TEST_F(NotionImportSheetController, CommitsThatMayNotStartAndCommitFailures) {
  NotionImportController& c = make();
  c.commit(*store);
  EXPECT_EQ(spies->committing.count(), 0) << "no plan";
  c.prepare(exportZip(3));
  ASSERT_TRUE(awaitPlan());

  const QSet<QString> all = c.selected();
  c.setSelected({});
  c.commit(*store);
  EXPECT_EQ(spies->committing.count(), 0) << "nothing selected";
  EXPECT_FALSE(c.error());

  c.setSelected(all);
  store->saving().hold();
  ASSERT_TRUE(store->readOnly());
  c.commit(*store);
  EXPECT_EQ(spies->committing.count(), 0);
  EXPECT_EQ(c.error(), QStringLiteral("Restore your library before importing pages."));
  store->saving().release();

  // A batch already kept under the same id: the store refuses, the review stays.
  ASSERT_TRUE(QDir().mkpath(QDir(keptBatches::folderBeside(store->file())).filePath(c.plan()->id)));
  c.commit(*store);
  EXPECT_FALSE(c.error()) << "cleared when the commit starts";
  ASSERT_TRUE(waitUntil([&] { return !c.committing(); }));
  EXPECT_FALSE(c.result());
  EXPECT_EQ(c.error(), QStringLiteral("Nothing was added. ") + importSentences::alreadySaved);
  EXPECT_TRUE(c.plan());
  EXPECT_TRUE(QFileInfo::exists(c.plan()->folder)) << "the batch stays in staging for another try";
  EXPECT_EQ(store->archive().collection.thoughts.size(), 1);
}

// What a commit copies into the library's attachments goes again when the
// commit fails, and a commit that never ended (a kill) is tidied at the next
// start: files nothing refers to and the batch it kept go, while a batch the
// library holds keeps everything.
TEST_F(NotionImportSheetController, AnImportThatNeverFinishedLeavesNoFilesBehind) {
  NotionImportController& c = make();
  c.prepare(exportZip(9));
  ASSERT_TRUE(awaitPlan());
  const QString kept = keptBatches::folderBeside(store->file());
  const QString attachments = QFileInfo(store->file()).absoluteDir().filePath(QStringLiteral("Attachments"));
  auto assetFolders = [&] { return QDir(attachments).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
  ASSERT_TRUE(QDir().mkpath(QDir(kept).filePath(c.plan()->id)));
  c.commit(*store);
  ASSERT_TRUE(waitUntil([&] { return !c.committing(); }));
  ASSERT_EQ(c.error(), QStringLiteral("Nothing was added. ") + importSentences::alreadySaved);
  work.run([] {});
  EXPECT_EQ(assetFolders(), QStringList()) << "the failed commit's pictures went";
  EXPECT_FALSE(QFileInfo::exists(interruptedImports::notePath(store->file(), c.plan()->id)));

  // The same import, finished.
  ASSERT_TRUE(QDir(QDir(kept).filePath(c.plan()->id)).removeRecursively());
  const QString batch = c.plan()->id;
  c.commit(*store);
  ASSERT_TRUE(waitUntil([&] { return !c.committing(); }));
  ASSERT_TRUE(c.result()) << c.error().value_or(QString()).toStdString();
  work.run([] {});
  const QStringList imported = assetFolders();
  ASSERT_EQ(imported.size(), 3);
  EXPECT_FALSE(QFileInfo::exists(interruptedImports::notePath(store->file(), batch)));

  // Killed after the library was written but before the note went: the
  // import finished, so only the note goes.
  const std::vector<WritingMedia> used = referencedWritingMedia(store->archive());
  ASSERT_TRUE(interruptedImports::note(store->file(), batch, used).has_value());
  // Killed in the middle of another import: two new files, one of which the
  // library uses too, and the batch already moved in.
  const QString other = QStringLiteral("E0B6E9C0-1111-4222-8333-944445555666");
  WritingMedia stray;
  stray.assetID = QString(64, QLatin1Char('c'));
  stray.name = QStringLiteral("stray.png");
  stray.mimeType = QStringLiteral("image/png");
  const QString strayFile = *WritingAssetStore(attachments).path(stray);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(strayFile).absolutePath()));
  QFile(strayFile).open(QIODevice::WriteOnly);
  ASSERT_TRUE(interruptedImports::note(store->file(), other, {stray, used.front()}).has_value());
  ASSERT_TRUE(QDir().mkpath(QDir(kept).filePath(other)));

  EXPECT_EQ(interruptedImports::tidy(store->file(), store->archive()), QStringList{other});
  EXPECT_EQ(assetFolders(), imported);
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(strayFile).absolutePath()));
  EXPECT_TRUE(QFileInfo::exists(QDir(kept).filePath(batch)));
  EXPECT_FALSE(QFileInfo::exists(QDir(kept).filePath(other)));
  EXPECT_EQ(QDir(kept).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(NotionImportSheetController, AVanishedExportAndAnUnsafeStagingRootAreTold) {
  NotionImportController& c = make();
  c.prepare(QDir(exports.path()).filePath(QStringLiteral("Gone.zip")));
  ASSERT_TRUE(waitUntil([&] { return c.error().has_value(); }));
  EXPECT_EQ(*c.error(), QStringLiteral("The export is no longer available. Choose it again."));
  controller.reset();

  // Another user's folder, or a link to one, is never used.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir(root()).removeRecursively());
  ASSERT_TRUE(QFile::link(elsewhere.path(), root()));
  NotionImportController& linked = make();
  linked.prepare(exportZip(2));
  ASSERT_TRUE(waitUntil([&] { return linked.error().has_value(); }));
  EXPECT_TRUE(linked.error()->startsWith(QStringLiteral("The folder for preparing imports isn’t safe to use.")));
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
  controller.reset();

  // A folder others may enter is refused as well.
  ASSERT_TRUE(QFile::remove(root()));
  ASSERT_TRUE(QDir().mkpath(root()));
  ASSERT_TRUE(QFile::setPermissions(root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup));
  NotionImportController& open = make();
  open.prepare(exportZip(2));
  ASSERT_TRUE(waitUntil([&] { return open.error().has_value(); }));
  EXPECT_TRUE(open.error()->startsWith(QStringLiteral("The folder for preparing imports isn’t safe to use.")));
}

TEST_F(NotionImportSheetController, BatchesACrashLeftAreRemovedWhenTheSheetOpens) {
  ASSERT_TRUE(QDir().mkpath(root() + "/0E984725-C51C-4BF4-9960-000000000001/files"));
  NotionImportController& c = make();
  c.finishFileWork();
  EXPECT_TRUE(batchesIn(root()).isEmpty());
}

// Two sheets at once (two instances on two libraries share the cache
// folder): opening one sweeps only what no live claim holds, and a commit
// that outlives its sheet keeps its batch from the sweep until it moved.
TEST_F(NotionImportSheetController, ASweepLeavesBatchesOtherSheetsStillHold) {
  // A crash's leftovers: an unclaimed batch, and a claim whose owner died.
  ASSERT_TRUE(QDir().mkpath(root() + "/0E984725-C51C-4BF4-9960-000000000001/files"));
  ASSERT_TRUE(QFile::setPermissions(root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  QProcess ended;
  ended.start(QStringLiteral("true"), {});
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 deadOwner = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());
  const QString deadClaim = root() + "/5B0C5C5E-0000-4000-8000-000000000001";
  ASSERT_TRUE(QDir().mkpath(deadClaim + "/0E984725-C51C-4BF4-9960-000000000002"));
  QFile deadLock(deadClaim + notionStaging::kLockSuffix);
  ASSERT_TRUE(deadLock.open(QIODevice::WriteOnly));
  deadLock.write(QByteArray::number(deadOwner) + "\nvelmora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  deadLock.close();

  NotionImportController& first = make();
  first.prepare(exportZip(3));
  ASSERT_TRUE(awaitPlan()) << first.error().value_or(QString()).toStdString();
  const QString batch = first.plan()->folder;
  const std::size_t pages = first.plan()->pages.size();
  EXPECT_EQ(batchesIn(root()), QStringList{first.plan()->id}) << "the leftovers went";
  EXPECT_FALSE(QFileInfo::exists(deadClaim + notionStaging::kLockSuffix));

  // A second sheet opening while the first reviews.
  auto second =
      std::make_unique<NotionImportController>(NotionImportControllerSetup{picker, library.disk(), work, cache.path()});
  second->finishFileWork();
  EXPECT_TRUE(QFileInfo::exists(batch)) << "the first sheet's batch stays";

  // The first sheet goes while its commit starts; a sheet opening then
  // leaves the batch to the commit, which adds the pages.
  first.commit(*store);
  ASSERT_TRUE(first.committing());
  controller.reset();
  second =
      std::make_unique<NotionImportController>(NotionImportControllerSetup{picker, library.disk(), work, cache.path()});
  second->finishFileWork();
  ASSERT_TRUE(
      waitUntil([&] { return store->archive().collection.thoughts.size() == static_cast<qsizetype>(1 + pages); }));
  EXPECT_FALSE(QFileInfo::exists(batch)) << "moved to the kept imports";
  ASSERT_TRUE(waitUntil([&] { return batchesIn(root()).isEmpty() && QDir(root()).isEmpty(); }))
      << "the claim went with the commit";
  second.reset();
}

} // namespace
} // namespace velmora::testing

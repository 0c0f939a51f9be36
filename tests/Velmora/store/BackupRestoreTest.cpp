// Restore from a backup: the dialogue's phases and messages, the safety copy
// beside the library, the swap of the in-memory library with the interface
// state that belonged to the old one, and the sync identity kept across it.
#include "StoreTestSupport.h"

#include "Velmora/store/BackupRestore.h"

#include "bench/support/LibraryGenerator.h"
#include "core/foundation/Identifiers.h"
#include "core/foundation/Pending.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace velmora::testing {
namespace {

// Stands in for the file panel and the alert. Both callbacks run before the call returns, so
// choose() passes these steps without the event loop. What confirm was told is kept for the tests
// to check.
class ScriptedPresenter final : public RestorePresenter {
public:
  // Empty means that the panel was dismissed.
  std::optional<QString> file;
  bool answer = true;
  int confirmations = 0;
  QString filename;
  bool synced = false;
  bool recovery = false;

  void chooseFile(std::function<void(std::optional<QString>)> chosen) override { chosen(file); }
  void confirm(const QString& name, bool isSynced, bool isRecovery, std::function<void(bool)> answered) override {
    ++confirmations;
    filename = name;
    synced = isSynced;
    recovery = isRecovery;
    answered(answer);
  }
};

// The one title is the mark by which the tests tell the old library, the backup and the safety
// copy apart.
Archive archiveWithThought(const QString& title, Timestamp now) {
  Archive archive;
  archive.collection = libraryWithThoughts({title}, now);
  return archive;
}

// Matches only the JSON copies; an unreadable library is kept under another name and is not
// counted here.
QStringList safetyCopies(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("before-restore-*.json")}, QDir::Files);
}

// A test opens the current library, writes the backup, sets the presenter's file, then calls
// choose and finish.
class BackupRestore : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(backupDir.isValid());
    backupFile = QDir(backupDir.path()).filePath(QStringLiteral("Velmora-2026-12-10.json"));
  }

  // The library is written to disk before it is opened, so the store loads it as it would at a
  // normal start. The controller comes last because it is given the store.
  void openLibrary(Archive current) {
    library.writeLibrary(current);
    store = &library.open();
    controller = std::make_unique<BackupRestoreController>(*store, library.disk(), presenter, &navigation);
  }

  void writeBackup(const Archive& archive) { ASSERT_TRUE(LibraryDisk::writeJSON(archive, backupFile).has_value()); }

  // Turns the event loop until the controller is idle again, for at most 10 s. It returns at once
  // if nothing is under way, so it belongs after choose().
  void finish() {
    QElapsedTimer timer;
    timer.start();
    while (controller->phase() != BackupRestoreController::Phase::idle && timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(controller->phase(), BackupRestoreController::Phase::idle);
  }

  bool hasThought(const Archive& archive, const QString& title) {
    for (const auto& [id, thought] : archive.collection.thoughts)
      if (thought.title == title) return true;
    return false;
  }

  TemporaryLibrary library;
  QTemporaryDir backupDir;
  QString backupFile;
  ScriptedPresenter presenter;
  NavigationHistory navigation;
  AppStore* store = nullptr;
  // Declared last and so destroyed first, before the presenter, navigation and library it was
  // built with.
  std::unique_ptr<BackupRestoreController> controller;
};

TEST_F(BackupRestore, AConfirmedRestoreKeepsASafetyCopyAndInstallsTheBackupOnDiskAndInMemory) {
  openLibrary(archiveWithThought(QStringLiteral("Current"), library.clock.now()));
  writeBackup(archiveWithThought(QStringLiteral("Restored"), library.clock.now()));
  // A recorded location and two open views belong to the old library; after the restore all three
  // must be gone.
  navigation.record(NavigationLocation{});
  store->updateInterface([&](InterfaceState& ui) { ui.showSettings = true; });
  store->updateInterface([&](InterfaceState& ui) { ui.browsingTasks = true; });
  presenter.file = backupFile;

  controller->choose();
  finish();

  EXPECT_FALSE(controller->error().has_value()) << controller->error()->toStdString();
  EXPECT_EQ(presenter.filename, QStringLiteral("Velmora-2026-12-10.json"));
  EXPECT_FALSE(presenter.synced);
  EXPECT_FALSE(presenter.recovery);
  // Memory and disk are checked apart, as a restore could reach one without the other.
  EXPECT_TRUE(hasThought(store->archive(), "Restored"));
  EXPECT_FALSE(hasThought(store->archive(), "Current"));
  EXPECT_TRUE(hasThought(library.readBack(), "Restored"));
  ASSERT_TRUE(store->archive().activity.has_value()); // a backup without a ledger gets a new one
  EXPECT_TRUE(navigation.back().empty());
  EXPECT_FALSE(store->interface().showSettings);
  EXPECT_FALSE(store->interface().browsingTasks);

  const QStringList copies = safetyCopies(library.folder());
  ASSERT_EQ(copies.size(), 1);
  // "before-restore-" has 15 characters and ".json" has 5, so what is left between them is the
  // identifier.
  const QString uuid = copies.front().sliced(15).chopped(5);
  EXPECT_TRUE(readsAsUuid(uuid)) << uuid.toStdString();
  // The copy must be readable as a library in its own right and hold the old content, not the
  // restored one.
  auto safety = LibraryDisk::readJSON(QDir(library.folder()).filePath(copies.front()));
  ASSERT_TRUE(safety.has_value());
  EXPECT_TRUE(hasThought(*safety, "Current"));
  EXPECT_EQ(library.neighbours.backupsOffered(false), 1);

  // The same backup again succeeds too.
  controller->choose();
  finish();
  EXPECT_FALSE(controller->error().has_value());
  EXPECT_EQ(safetyCopies(library.folder()).size(), 2);
}

TEST_F(BackupRestore, DismissingThePanelOrDecliningTheAlertChangesNothing) {
  openLibrary(archiveWithThought(QStringLiteral("Current"), library.clock.now()));
  writeBackup(archiveWithThought(QStringLiteral("Restored"), library.clock.now()));

  // With no file the controller is idle again as soon as choose returns, so there is no finish()
  // here.
  controller->choose(); // no file chosen
  EXPECT_EQ(controller->phase(), BackupRestoreController::Phase::idle);
  EXPECT_EQ(presenter.confirmations, 0);

  presenter.file = backupFile;
  // This time a file is chosen and read, and the question is answered with no. That no safety copy
  // exists afterwards shows that one is made only after a yes.
  presenter.answer = false;
  controller->choose();
  finish();
  EXPECT_EQ(presenter.confirmations, 1);
  EXPECT_FALSE(controller->error().has_value());
  EXPECT_TRUE(hasThought(store->archive(), "Current"));
  EXPECT_TRUE(hasThought(library.readBack(), "Current"));
  EXPECT_TRUE(safetyCopies(library.folder()).isEmpty());
}

TEST_F(BackupRestore, FailuresAreReportedInOneSentenceAndKeepTheLibrary) {
  openLibrary(archiveWithThought(QStringLiteral("Current"), library.clock.now()));
  presenter.file = backupFile;

  QFile notALibrary(backupFile);
  ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
  // Valid JSON that holds no library, so the failure comes from the content and not from parsing.
  notALibrary.write("{\"hello\": 1}");
  notALibrary.close();
  controller->choose();
  finish();
  ASSERT_TRUE(controller->error().has_value());
  // Only the fixed start and end are compared; the reason between them may change its wording.
  EXPECT_TRUE(controller->error()->startsWith(QStringLiteral("Couldn’t restore that backup: ")));
  EXPECT_TRUE(controller->error()->endsWith(QStringLiteral(" Your current library was kept.")));
  // The file is read before the question is asked, so a bad one never reaches the alert.
  EXPECT_EQ(presenter.confirmations, 0);

  EXPECT_TRUE(hasThought(store->archive(), "Current"));
  EXPECT_TRUE(hasThought(library.readBack(), "Current"));
  EXPECT_TRUE(safetyCopies(library.folder()).isEmpty());
}

// What the daily backup writes when attachments are gone restores: their
// blocks come back holding their media, waiting for the files, and the
// notice counts them; the attachment that was there is copied in.
TEST_F(BackupRestore, ABackupWrittenWithoutSomeAttachmentsRestoresTheirBlocksWithoutTheFiles) {
  openLibrary(archiveWithThought(QStringLiteral("Current"), library.clock.now()));
  QTemporaryDir sources;
  // Writes a source file to import. The file is closed when the lambda returns, so its bytes are
  // on disk before importFile reads them.
  auto fileWith = [&](const QString& name, const QByteArray& bytes) {
    QFile file(QDir(sources.path()).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  const WritingAssetStore attachments(QDir(library.folder()).filePath(QStringLiteral("Attachments")));
  Archive withMedia = archiveWithThought(QStringLiteral("Restored"), library.clock.now());
  std::vector<WritingMedia> stored;
  for (const QString& name : {QStringLiteral("kept.png"), QStringLiteral("gone.png"), QStringLiteral("lost.pdf")}) {
    // The content is the file's own name, so the three differ in their bytes. All are imported as
    // image/png, whatever their ending.
    auto media = attachments.importFile(fileWith(name, name.toUtf8()), QStringLiteral("image/png"));
    ASSERT_TRUE(media.has_value());
    // The identifier is built from the file's name, so the block can be found again below through
    // its media's name.
    Block block = Block::make(QStringLiteral("block-") + name, BlockKind::image, QString());
    block.media = *media;
    withMedia.collection.blocks.set(block.id, block);
    stored.push_back(*media);
  }
  // Two of the library's files disappear before the backup is written.
  ASSERT_TRUE(QDir(QFileInfo(*attachments.path(stored[1])).absolutePath()).removeRecursively());
  ASSERT_TRUE(QDir(QFileInfo(*attachments.path(stored[2])).absolutePath()).removeRecursively());
  Promise<StorageResult<BackupReport>> written;
  Pending<StorageResult<BackupReport>> report = written.pending();
  // The outcome comes through a callback, which the promise turns into something to wait for. It
  // is captured by reference, so `written` has to outlive the backup; the wait below makes sure of
  // it.
  library.disk().enqueueBackup(withMedia, backupFile, attachments,
                               [&written](StorageResult<BackupReport> result) { written.fulfil(std::move(result)); });
  report.waitForFinished();
  ASSERT_TRUE(report.result().has_value());
  ASSERT_EQ(report.result()->missingAttachments.size(), 2u);
  // The restore starts from an attachment folder without the kept file too.
  ASSERT_TRUE(QDir(attachments.directory()).removeRecursively());

  presenter.file = backupFile;
  controller->choose();
  finish();

  EXPECT_FALSE(controller->error().has_value()) << controller->error()->toStdString();
  EXPECT_TRUE(hasThought(store->archive(), "Restored"));
  EXPECT_TRUE(hasThought(library.readBack(), "Restored"));
  for (const WritingMedia& media : stored) {
    const Block* block = store->archive().collection.blocks.find(QStringLiteral("block-") + media.name);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->kind, BlockKind::image);
    // The whole media record is compared, so a block whose file is gone still knows which file it
    // waits for.
    EXPECT_EQ(block->media, media);
  }
  EXPECT_TRUE(attachments.contains(stored[0]));
  // The first file can only have come from the backup, since the folder was emptied before.
  EXPECT_FALSE(attachments.contains(stored[1]) || attachments.contains(stored[2]));
  EXPECT_EQ(store->interface().notice, restoredWithoutAttachmentsNotice(2));
  // One missing attachment gets a singular sentence of its own, which the restore above, with two
  // missing, does not reach.
  EXPECT_EQ(restoredWithoutAttachmentsNotice(1),
            QStringLiteral("Backup restored. 1 attachment wasn’t in it, so its block is shown without its file."));
}

TEST_F(BackupRestore, TheLibraryKeepsItsSyncIdentityAndTheActivityReplicaThatBelongsToIt) {
  Archive current = archiveWithThought(QStringLiteral("Current"), library.clock.now());
  current.collection.version = 2;
  // Library and backup differ in server, account and both replica names, so taking over any of
  // these from the backup would fail the comparisons below.
  current.sync = SyncReplica::make(SyncBinding{"https://sync.example", "account-here"}, "peer-here");
  current.activitySync = SyncReplica::make(SyncBinding{"https://sync.example", "account-here"}, "activity-here");
  openLibrary(current);

  Archive backup = archiveWithThought(QStringLiteral("Restored"), library.clock.now());
  backup.collection.version = 2;
  backup.sync = SyncReplica::make(SyncBinding{"https://other.example", "account-there"}, "peer-there");
  backup.activitySync = SyncReplica::make(SyncBinding{"https://other.example", "account-there"}, "activity-there");
  writeBackup(backup);
  presenter.file = backupFile;

  controller->choose();
  finish();
  ASSERT_FALSE(controller->error().has_value()) << controller->error()->toStdString();
  // The presenter is told that the library syncs, on which the wording of the confirmation
  // depends.
  EXPECT_TRUE(presenter.synced);
  EXPECT_EQ(store->archive().sync, current.sync);
  EXPECT_EQ(store->archive().activitySync, current.activitySync);
  EXPECT_EQ(store->archive().collection.version, 2);
  // Read from disk again, so the identity also survives the next start and not just this session.
  const Archive onDisk = library.readBack();
  EXPECT_EQ(onDisk.sync, current.sync);
  EXPECT_EQ(onDisk.activitySync, current.activitySync);
  EXPECT_TRUE(hasThought(onDisk, "Restored"));
}

// openLibrary can't be used here, as it would write a good library first; the store and controller
// are set up by hand on a damaged file.
TEST_F(BackupRestore, AnUnreadableLibraryIsReplacedWithoutASafetyCopyAndLeavesReadOnly) {
  QFile damaged(library.databasePath());
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // 4096 equal bytes lack the header that an SQLite file begins with, so the store opens
  // read-only.
  damaged.write(QByteArray(4096, 'x'));
  damaged.close();
  store = &library.open();
  ASSERT_TRUE(store->readOnly());
  controller = std::make_unique<BackupRestoreController>(*store, library.disk(), presenter, &navigation);
  writeBackup(archiveWithThought(QStringLiteral("Restored"), library.clock.now()));
  presenter.file = backupFile;

  controller->choose();
  finish();
  ASSERT_FALSE(controller->error().has_value()) << controller->error()->toStdString();
  EXPECT_TRUE(presenter.recovery);
  EXPECT_FALSE(store->readOnly());
  EXPECT_FALSE(store->saving().error().has_value());
  // There is nothing readable to copy as JSON, so the damaged file itself is put aside under its
  // own name, where it can still be recovered.
  EXPECT_TRUE(safetyCopies(library.folder()).isEmpty());
  EXPECT_FALSE(QDir(library.folder()).entryList({QStringLiteral("unreadable-before-restore-*.sqlite")}).isEmpty());
  EXPECT_TRUE(hasThought(library.readBack(), "Restored"));
}

TEST_F(BackupRestore, CancellingWhileReadingDropsTheReadAndAnotherChooseWaitsForIdle) {
  openLibrary(archiveWithThought(QStringLiteral("Current"), library.clock.now()));
  presenter.file = backupFile;
  auto pending = std::make_shared<Promise<std::expected<Archive, QString>>>();
  // Puts a promise in place of the real read, so the controller stays in the reading phase until
  // the test fulfils it.
  controller->setRead([pending](QString) { return pending->pending(); });

  controller->choose();
  EXPECT_EQ(controller->phase(), BackupRestoreController::Phase::reading);
  // If the second choose were taken up, it would find no file; the phase staying at reading shows
  // that it was ignored.
  presenter.file.reset();
  controller->choose(); // ignored: not idle
  EXPECT_EQ(controller->phase(), BackupRestoreController::Phase::reading);

  controller->cancelUnconfirmed();
  EXPECT_EQ(controller->phase(), BackupRestoreController::Phase::idle);
  // The read finishes after the cancel. Its result must be dropped: draining the events gives it
  // every chance to arrive, and still no question is asked.
  pending->fulfil(archiveWithThought(QStringLiteral("Restored"), library.clock.now()));
  drainEvents();
  EXPECT_EQ(presenter.confirmations, 0);
  EXPECT_FALSE(controller->error().has_value());
  EXPECT_TRUE(hasThought(store->archive(), "Current"));
}

// A restore of a large library runs off the GUI thread: the event loop keeps
// turning while it is read, copied and written, the store refuses changes
// meanwhile, and the wait before quitting lasts until it is on disk.
TEST_F(BackupRestore, TheWindowKeepsTurningDuringARestoreAndAQuitWaitsForIt) {
  openLibrary(archiveWithThought(QStringLiteral("Current"), library.clock.now()));
  Archive large;
  // Large enough that reading, copying and writing take many turns of the event loop.
  large.collection = generateLibrary(LibraryShape{.thoughts = 2000, .blocks = 20000, .workspaces = 8});
  // The backup comes without attachment files: its media blocks lose their files.
  for (const auto& [id, block] : Collection::Blocks(large.collection.blocks)) {
    if (!block.media) continue;
    Block plain = block;
    plain.media.reset();
    large.collection.blocks.set(id, plain);
  }
  writeBackup(large);
  presenter.file = backupFile;

  int turns = 0;
  // With an interval of 0 the timer fires on each turn of the event loop, so `turns` grows only
  // while the loop is not blocked.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++turns; });
  ticker.start(0);
  controller->choose();
  bool sawReadOnly = false;
  Pending<bool> quitting;
  QElapsedTimer timer;
  timer.start();
  while (controller->phase() != BackupRestoreController::Phase::idle && timer.elapsed() < 60000) {
    // Taken during the restore itself, while saving is held: whether the store is read-only, and
    // the wait that a quit would start at that moment. Once read-only has been seen, neither is
    // taken again.
    if (controller->phase() == BackupRestoreController::Phase::restoring && store->saving().held() && !sawReadOnly) {
      sawReadOnly = store->readOnly();
      quitting = store->saving().finishPendingSave();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ticker.stop();
  ASSERT_EQ(controller->phase(), BackupRestoreController::Phase::idle);
  ASSERT_FALSE(controller->error().has_value()) << controller->error()->toStdString();
  EXPECT_TRUE(sawReadOnly);
  // Ten is a low bar on purpose: a restore on this thread would allow hardly any turns, while one
  // off it allows far more, even on a slow machine.
  EXPECT_GE(turns, 10) << "the restore blocked the event loop";
  ASSERT_FALSE(quitting.isCanceled());
  // The wait begun in the middle of the restore must end with success.
  EXPECT_TRUE(await(quitting));
  EXPECT_FALSE(store->readOnly());
  EXPECT_EQ(library.readBack().collection.blocks.size(), large.collection.blocks.size());
}

// Quitting at once after a restore began tears everything down while the
// writer may still be writing: nothing crashes and the library file is whole,
// holding either the old library or the restored one.
TEST_F(BackupRestore, TearingDownInTheMiddleOfARestoreLeavesAWholeLibrary) {
  openLibrary(archiveWithThought(QStringLiteral("Current"), library.clock.now()));
  writeBackup(archiveWithThought(QStringLiteral("Restored"), library.clock.now()));
  presenter.file = backupFile;
  controller->choose();
  QElapsedTimer timer;
  timer.start();
  // Stops as soon as saving is held, or when the restore ended before that was seen. The teardown
  // may therefore fall before, during or after the write, and the checks below accept each of
  // these.
  while (!store->saving().held() && controller->phase() != BackupRestoreController::Phase::idle &&
         timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  // The controller goes before the library, since it works on the library's store.
  controller.reset();
  library.close();

  // A fresh reader opens the file from disk, independent of the library just closed.
  LibraryDisk reader;
  auto read = reader.read(library.databasePath());
  ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
  // For two bools, != is an exclusive or: exactly one of the titles is there, so neither a mixture
  // nor an empty library passes.
  EXPECT_TRUE(hasThought(*read, "Current") != hasThought(*read, "Restored"));
}

// Needs no fixture, as both functions only build text from their arguments.
TEST(BackupRestoreTexts, TheConfirmationDetailFollowsTheLibrarysState) {
  struct Case {
    bool synced, recovery;
    QString expected;
  };
  // All four combinations: `recovery` picks the sentence on what happens to the old library, and
  // `synced` adds the one on other computers, each without regard to the other.
  const Case cases[] = {
      {false, false, "Restore “a.json”? Your current library will be saved as a recovery copy before it is replaced."},
      {false, true, "Restore “a.json”? The unreadable library will be preserved for recovery."},
      {true, false,
       "Restore “a.json”? Your current library will be saved as a recovery copy before it is replaced. Restored "
       "writing will also sync to your other computers."},
      {true, true,
       "Restore “a.json”? The unreadable library will be preserved for recovery. Restored writing will also sync to "
       "your other computers."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(restoreConfirmationDetail(QStringLiteral("a.json"), c.synced, c.recovery), c.expected);
  // The reason comes with its own full stop, so the message adds only a space before the closing
  // sentence.
  EXPECT_EQ(restoreFailureMessage(QStringLiteral("Bad file.")),
            QStringLiteral("Couldn’t restore that backup: Bad file. Your current library was kept."));
}

} // namespace
} // namespace velmora::testing

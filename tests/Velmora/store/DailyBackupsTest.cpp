// The daily backup: written only into a chosen folder, one file per UTC day
// paced to once per 300 s with the newest snapshot written when the time runs
// out, failures and missing attachments reported in the notice.
#include "StoreTestSupport.h"

#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/DailyBackups.h"
#include "Velmora/store/NoticeOffers.h"
#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/WorkspaceTrash.h"

#include "core/storage/WritingAssetStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Drives DailyBackups with a time that moves only when a test moves it, while the files are really
// written to a temporary folder. Tests set the folder in the preferences, pass in a snapshot whose
// text names it, wait for the writing to end and read the text back to see which snapshot won.
// Advancing the delays moves the date too, so pacing and change of day are tested by the same
// step.
class DailyBackupsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Noon UTC leaves room for the waits of several minutes below without reaching the next day,
    // so the file name stays predictable.
    library.clock.set(Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 10), QTime(12, 0), QTimeZone::utc())));
    Archive stored;
    stored.collection = libraryWithThoughts({QStringLiteral("One")}, library.clock.now());
    library.writeLibrary(stored);
    store = &library.open();
    block = firstBlockOf(store->archive().collection, thoughtTitled(store->archive().collection, "One"));
    ASSERT_TRUE(backupDir.isValid());
  }

  void chooseFolder(const QString& path) { library.preferences().setValue(preferenceKeys::backupFolder, path); }

  // Changes a copy and leaves the store's own archive as it was, so a text found in a backup can
  // come only from the snapshot handed over.
  Archive withText(const QString& text) {
    Archive archive = store->archive();
    Block changed = *archive.collection.blocks.find(block);
    changed.text = text;
    archive.collection.blocks.set(block, changed);
    return archive;
  }

  // Events have to be processed for the writing to finish. The limit of 10000 ms is real time, not
  // the test's own clock.
  void waitForBackups() {
    QElapsedTimer timer;
    timer.start();
    while (backups.writing() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(backups.writing());
  }

  // An unreadable file is reported and gives an empty text, so the caller's comparison fails
  // without an empty result being used.
  QString backupText(const QString& name) {
    auto read = LibraryDisk::readJSON(QDir(backupDir.path()).filePath(name));
    EXPECT_TRUE(read.has_value()) << name.toStdString();
    return read ? read->collection.blocks.find(block)->text : QString();
  }

  // Lists plain JSON files only, so the Attachments folder next to them is not counted.
  QStringList backupFiles() {
    return QDir(backupDir.path()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  }

  TemporaryLibrary library;
  // Declared after library, whose disk and delays it is built from.
  DailyBackups backups{library.disk(), library.delays};
  QTemporaryDir backupDir;
  AppStore* store = nullptr;
  QString block;
};

// A preference that was never set and one set to an empty path are treated alike: no write, no
// snapshot kept for later, no notice.
TEST_F(DailyBackupsTest, WithoutAChosenFolderNothingIsWrittenAndNothingIsSaid) {
  backups.backupInBackground(*store, withText("a"), false);
  chooseFolder(QString());
  backups.backupInBackground(*store, withText("b"), false);
  EXPECT_FALSE(backups.writing());
  EXPECT_FALSE(backups.hasPendingSnapshot());
  EXPECT_FALSE(store->interface().notice.has_value());
}

TEST_F(DailyBackupsTest, TheDaysFileIsWrittenAtMostOncePer300SecondsWithTheNewestSnapshotLast) {
  chooseFolder(backupDir.path());
  backups.backupInBackground(*store, withText("at 0"), false);
  waitForBackups();
  EXPECT_EQ(backupFiles(), QStringList{"Velmora-2026-12-10.json"});
  EXPECT_EQ(backupText("Velmora-2026-12-10.json"), "at 0");

  library.delays.advance(10s);
  backups.backupInBackground(*store, withText("at 10"), false);
  library.delays.advance(10s);
  backups.backupInBackground(*store, withText("at 20"), false);
  // The snapshots from 10 s and 20 s both fall within the 300 s, so neither is written yet and the
  // later one takes the place of the earlier.
  EXPECT_TRUE(backups.waiting());
  // 10 + 10 + 279 makes 299 s, one second short, so the file must still hold the first text.
  library.delays.advance(279s);
  EXPECT_FALSE(backups.writing());
  EXPECT_EQ(backupText("Velmora-2026-12-10.json"), "at 0");

  library.delays.advance(1s); // 300 s after the first backup started
  EXPECT_TRUE(backups.writing());
  waitForBackups();
  EXPECT_EQ(backupText("Velmora-2026-12-10.json"), "at 20");
  EXPECT_FALSE(backups.waiting());
  EXPECT_FALSE(backups.hasPendingSnapshot());
}

// No events run between the three requests, so the second and third arrive while the first is
// being written. The third replaces the second, which never reaches the disk.
TEST_F(DailyBackupsTest, RequestsDuringAWriteLeaveOnlyTheNewestForAfterThePacing) {
  chooseFolder(backupDir.path());
  backups.backupInBackground(*store, withText("first"), false);
  backups.backupInBackground(*store, withText("second"), false);
  backups.backupInBackground(*store, withText("third"), false);
  waitForBackups();
  drainEvents();
  EXPECT_TRUE(backups.waiting());
  // No test time has passed since the first write began, so the full 300 s are needed.
  library.delays.advance(300s);
  waitForBackups();
  EXPECT_EQ(backupText("Velmora-2026-12-10.json"), "third");
}

TEST_F(DailyBackupsTest, ANewUtcDayOrANewFolderIsWrittenAtOnce) {
  // Ten seconds before midnight UTC. The 20 s step below lands at 00:00:10 on the 11th, far inside
  // the 300 s, so only the new day can explain a write at once.
  library.clock.set(Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 10), QTime(23, 59, 50), QTimeZone::utc())));
  chooseFolder(backupDir.path());
  backups.backupInBackground(*store, withText("late"), false);
  waitForBackups();
  library.delays.advance(20s);
  backups.backupInBackground(*store, withText("early"), false);
  EXPECT_TRUE(backups.writing());
  waitForBackups();
  EXPECT_EQ(backupFiles(), (QStringList{"Velmora-2026-12-10.json", "Velmora-2026-12-11.json"}));
  EXPECT_EQ(backupText("Velmora-2026-12-11.json"), "early");

  QTemporaryDir other;
  chooseFolder(other.path());
  // No time has passed since the last write and the day is the same, so only the changed folder
  // lets this one start.
  backups.backupInBackground(*store, withText("moved"), false);
  EXPECT_TRUE(backups.writing());
  waitForBackups();
  EXPECT_TRUE(QFile::exists(QDir(other.path()).filePath("Velmora-2026-12-11.json")));
}

TEST_F(DailyBackupsTest, TheStartUpRequestWritesOnlyWhenTheDaysFileIsMissing) {
  chooseFolder(backupDir.path());
  // The last argument marks the start-up request. No file exists for the day yet, so it writes
  // like an ordinary one.
  backups.backupInBackground(*store, withText("start"), true);
  EXPECT_TRUE(backups.writing());
  waitForBackups();

  // A new object knows nothing of the earlier write, so it is the file on disk that stops it.
  DailyBackups relaunched(library.disk(), library.delays);
  relaunched.backupInBackground(*store, withText("again"), true);
  EXPECT_FALSE(relaunched.writing());
  // The request is dropped and not kept for later, so the pacing will not bring it back.
  EXPECT_FALSE(relaunched.hasPendingSnapshot());
  EXPECT_EQ(backupText("Velmora-2026-12-10.json"), "start");
}

TEST_F(DailyBackupsTest, AFailedBackupIsReportedAndStillCountsForThePacing) {
  // A plain file stands where the backup expects a folder, so the write cannot succeed.
  QFile blocker(QDir(backupDir.path()).filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  chooseFolder(blocker.fileName());
  backups.backupInBackground(*store, withText("x"), false);
  waitForBackups();
  drainEvents();
  ASSERT_TRUE(store->interface().notice.has_value());
  EXPECT_TRUE(store->interface().notice->startsWith("Backup unavailable: "))
      << store->interface().notice->toStdString();
  // The prefix alone is not enough: a reason has to follow it.
  EXPECT_GT(store->interface().notice->size(), QStringLiteral("Backup unavailable: ").size());

  // Only 30 s after the failed attempt, so the next request waits out the rest of the 300 s
  // instead of trying again at once.
  library.delays.advance(30s);
  backups.backupInBackground(*store, withText("y"), false);
  EXPECT_FALSE(backups.writing());
  EXPECT_TRUE(backups.waiting());
}

TEST_F(DailyBackupsTest, AttachmentsAreCopiedAndMissingOnesAreCountedWithoutStoppingTheBackup) {
  const QString libraryAttachments = QDir(library.folder()).filePath("Attachments");
  QTemporaryDir source;
  QFile picture(QDir(source.path()).filePath("picture.png"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.write("not really a picture");
  picture.close();
  auto stored = WritingAssetStore(libraryAttachments).importFile(picture.fileName(), "image/png");
  ASSERT_TRUE(stored.has_value());
  // Starts as a copy of the real attachment and gets an id that was never imported, so it is well
  // formed but has no file behind it.
  WritingMedia missing = *stored;
  missing.assetID = QString(64, QLatin1Char('a'));
  missing.name = "gone.png";

  Archive archive = withText("with media");
  Block present = Block::make("media-present", BlockKind::image, QString());
  present.media = *stored;
  Block absent = Block::make("media-absent", BlockKind::image, QString());
  absent.media = missing;
  // The two blocks are in no thought's list, yet their attachments are copied or counted, so they
  // are found through the blocks themselves.
  archive.collection.blocks.set(present.id, present);
  archive.collection.blocks.set(absent.id, absent);

  chooseFolder(backupDir.path());
  backups.backupInBackground(*store, archive, false);
  waitForBackups();
  drainEvents();
  EXPECT_EQ(backupText("Velmora-2026-12-10.json"), "with media");
  EXPECT_TRUE(WritingAssetStore(QDir(backupDir.path()).filePath("Attachments")).contains(*stored));
  EXPECT_EQ(store->interface().notice, DailyBackups::missingAttachmentsNotice(1));
  EXPECT_EQ(DailyBackups::missingAttachmentsNotice(1),
            QStringLiteral("Backup saved, but 1 attachment wasn’t found and isn’t in it."));

  // A restore named that missing file; the backup after it keeps the
  // restore's sentence readable.
  const QString restored = restoredWithoutAttachmentsNotice(1);
  store->updateInterface([&](InterfaceState& ui) { ui.notice = restored; });
  // Without this the request would only wait, and the restore's sentence would survive simply
  // because no backup had run.
  library.delays.advance(300s);
  backups.backupInBackground(*store, archive, false);
  waitForBackups();
  drainEvents();
  EXPECT_EQ(store->interface().notice, restored);
}

// A backup that has something to say while the notice still offers an Undo
// leaves it: the sentence and its button stay for the person reaching for
// them. Once that notice is gone, the backup speaks again.
TEST_F(DailyBackupsTest, ABackupsNoticeLeavesOneThatOffersAnAction) {
  Archive with = store->archive();
  const ContentRef one = ContentRef::thought(thoughtTitled(with.collection, "One"));
  Workspace workspace = Workspace::make("W", "Plan", one, {Card{one}}, library.clock);
  workspace.saved = true;
  with.collection.workspaces.set(workspace.id, workspace);
  store->setArchive(with);
  library.clock.advance(10);
  trashWorkspace(*store, QStringLiteral("W"));
  ASSERT_EQ(store->interface().notice, kWorkspaceTrashedText);
  // The rest of the test depends on this: the notice is protected because it offers an action, not
  // because of its wording.
  ASSERT_TRUE(offersAction(noticeStateOf(*store), store->archive()));

  // A block whose attachment is nowhere, and a folder that is a file.
  Archive missingAttachment = store->archive();
  Block absent = Block::make("media-absent", BlockKind::image, QString());
  WritingMedia media;
  media.assetID = QString(64, QLatin1Char('a'));
  media.name = "gone.png";
  media.mimeType = "image/png";
  absent.media = media;
  missingAttachment.collection.blocks.set(absent.id, absent);
  QFile blocker(QDir(backupDir.path()).filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Each case pairs a folder with an archive so that the backup has something to report: a good
  // folder with an attachment missing, then a bad folder with the store's own archive.
  const struct {
    const char* name;
    QString folder;
    Archive archive;
    QString said;
  } cases[] = {
      {"an attachment missing", backupDir.path(), missingAttachment, DailyBackups::missingAttachmentsNotice(1)},
      {"the backup failing", blocker.fileName(), store->archive(), QStringLiteral("Backup unavailable: ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chooseFolder(c.folder);
    // Lets each backup start at once. If it only waited, the notice would stay unchanged without
    // proving anything.
    library.delays.advance(300s);
    backups.backupInBackground(*store, c.archive, false);
    waitForBackups();
    drainEvents();
    EXPECT_EQ(store->interface().notice, kWorkspaceTrashedText);
    EXPECT_TRUE(offersAction(noticeStateOf(*store), store->archive()));
  }

  // Clearing the notice takes away the offered action. The same cases then run again and must
  // speak this time, which shows that they did have something to say before.
  store->updateInterface([](InterfaceState& ui) { ui.notice.reset(); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chooseFolder(c.folder);
    library.delays.advance(300s);
    backups.backupInBackground(*store, c.archive, false);
    waitForBackups();
    drainEvents();
    ASSERT_TRUE(store->interface().notice.has_value());
    // Compared by its start, because the failure case lists only the prefix and the reason after
    // it varies.
    EXPECT_TRUE(store->interface().notice->startsWith(c.said)) << store->interface().notice->toStdString();
  }
}

TEST_F(DailyBackupsTest, AStoreThatWentAwayWhileWaitingIsLeftAlone) {
  chooseFolder(backupDir.path());
  backups.backupInBackground(*store, withText("a"), false);
  waitForBackups();
  // Falls within the 300 s of the first backup, so it is left waiting with its snapshot when the
  // store closes.
  backups.backupInBackground(*store, withText("b"), false);
  ASSERT_TRUE(backups.waiting());
  library.close();
  // The wait runs out after the store has gone. The backups object and the delays are still there,
  // and the late call must not start a write.
  library.delays.advance(300s);
  EXPECT_FALSE(backups.writing());
}

} // namespace
} // namespace velmora::testing

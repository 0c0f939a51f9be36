// File-level access: format by extension, the save queue, the damaged-file
// replacement (and that nothing else overwrites an unreadable library), the
// folder lock and backups with attachments.
#include "core/storage/LibraryDisk.h"
#include "tests/core/storage/StorageFixtures.h"
#include "tests/core/storage/StorageTestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <limits>

using namespace velmora;
using namespace velmora::testing;

namespace {

using velmora::test_support::entries;
using velmora::test_support::put;

// Each test gets a fresh temporary folder and one LibraryDisk. Members are destroyed in reverse
// order, so `disk` must stay declared after `dir`: it then lets go of its files and its folder
// lock before the folder is deleted.
class LibraryDiskTest : public ::testing::Test {
protected:
  QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  QString library() const { return file("collection.sqlite"); }

  QTemporaryDir dir;
  LibraryDisk disk;
};

TEST_F(LibraryDiskTest, ChoosesTheFormatByExactExtension) {
  const Archive archive = fullArchive();
  ASSERT_TRUE(disk.write(archive, file("upper.SQLITE")).has_value());
  ASSERT_TRUE(disk.write(archive, file("nested/lib.sqlite")).has_value()); // folder created
  EXPECT_TRUE(fileContents(file("upper.SQLITE")).startsWith(R"({"activity":{)"));
  EXPECT_TRUE(fileContents(file("nested/lib.sqlite")).startsWith("SQLite format 3"));
  EXPECT_EQ(disk.read(file("upper.SQLITE")).value(), archive);
  EXPECT_EQ(disk.read(file("nested/lib.sqlite")).value(), archive);

  // A missing database is not created by reading; writing creates it.
  auto missing = disk.read(file("missing/collection.sqlite"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, StorageErrorKind::database);
  // Checking the folder rather than the file also catches a read that creates the parent directory
  // or leaves a lock file in it.
  EXPECT_FALSE(QFileInfo::exists(file("missing")));
  EXPECT_TRUE(disk.write(archive, file("missing/collection.sqlite")).has_value());
}

TEST_F(LibraryDiskTest, JsonLibrariesOfUnknownVersionsAreCorrupt) {
  for (int version : {-1, 0, 1, 2, 3}) {
    SCOPED_TRACE(version);
    Archive archive = minimalArchive();
    archive.collection.version = version;
    // writeJSON stores whatever version it is given, which lets the test produce files that read
    // must reject. Versions 1 and 2 come back unchanged; -1, 0 and 3 end as corruptFile.
    ASSERT_TRUE(LibraryDisk::writeJSON(archive, file("library.json")).has_value());
    auto read = disk.read(file("library.json"));
    if (version == 1 || version == 2) {
      EXPECT_EQ(read.value(), archive);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().kind, StorageErrorKind::corruptFile);
    }
  }
}

TEST_F(LibraryDiskTest, QueuedSavesRunInOrderAndWriteOnlyChanges) {
  Archive first = fullArchive();
  ASSERT_TRUE(disk.write(first, library()).has_value());
  Archive second = first;
  second.collection.blocks.set(QStringLiteral("B1"), paragraph(QStringLiteral("B1"), QStringLiteral("second")));
  // The baseline is taken after the initial full write, so the difference below covers the two
  // queued saves alone.
  const std::int64_t before = disk.liveRowsChanged().value();

  std::vector<int> order;
  std::promise<void> done;
  // This archive equals what is already on disk, so it should change no rows at all.
  disk.enqueue(first, library(), false, [&](StorageResult<void> r) {
    EXPECT_TRUE(r.has_value());
    order.push_back(1);
  });
  disk.enqueue(second, library(), false, [&](StorageResult<void> r) {
    EXPECT_TRUE(r.has_value());
    order.push_back(2);
    // Only the last callback fulfils the promise. Its set_value follows the push_back, so once
    // wait returns, the test thread can read `order` without a mutex.
    done.set_value();
  });
  done.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // The first save adds 0 and the second adds 1 for the edited block B1. A save that rewrote the
  // whole library would give a larger number.
  EXPECT_EQ(disk.liveRowsChanged().value() - before, 1);
  EXPECT_EQ(disk.read(library()).value(), second);
}

TEST_F(LibraryDiskTest, AnUnreadableLibraryIsReplacedOnlyThroughTheReplacement) {
  const QByteArray damaged = QByteArray("this is not a database at all").repeated(200);
  // 29 characters repeated 200 times make 5800 bytes, far more than SQLite's 100-byte header, so
  // the file is rejected for its content and not for being short.
  put(library(), damaged);
  ASSERT_FALSE(disk.read(library()).has_value());
  put(library() + QStringLiteral("-wal"), "wal bytes"); // SQLite tidies away side files it opened itself

  // Ordinary writes refuse, queued or not, and leave the file alone.
  const Archive archive = fullArchive();
  auto refused = disk.write(archive, library());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, StorageErrorKind::unreadableFile);
  std::promise<StorageResult<void>> queued;
  disk.enqueue(archive, library(), false, [&](StorageResult<void> r) { queued.set_value(r); });
  EXPECT_EQ(queued.get_future().get().error().kind, StorageErrorKind::unreadableFile);
  EXPECT_EQ(fileContents(library()), damaged);

  // A replacement that fails before the rename changes nothing either.
  Archive broken = archive;
  Workspace workspace = *broken.collection.workspaces.find(QStringLiteral("W1"));
  // The NaN makes the replacement fail while it is storing the new archive, at a point where the
  // damaged file must still be in place.
  workspace.panX = std::numeric_limits<double>::quiet_NaN();
  broken.collection.workspaces.set(QStringLiteral("W1"), workspace);
  ASSERT_FALSE(disk.replaceDamaged(broken, library()).has_value());
  // Comparing the exact listing proves that no temporary file is left behind and that nothing has
  // been set aside yet. The lock file is present because `disk` still holds the folder.
  EXPECT_EQ(entries(dir.path()), (QStringList{LibraryDisk::lockFileName(), QStringLiteral("collection.sqlite"),
                                              QStringLiteral("collection.sqlite-wal")}));

  // The replacement keeps the old file and its side file aside.
  ASSERT_TRUE(disk.replaceDamaged(archive, library()).has_value());
  const QStringList files = entries(dir.path());
  // The four are the lock file, the new library, and the old database with its -wal file.
  ASSERT_EQ(files.size(), 4) << files.join(u' ').toStdString();
  const QStringList kept = files.filter(QStringLiteral("unreadable-before-restore-"));
  ASSERT_EQ(kept.size(), 2);
  const QString keptBase = dir.filePath(kept[0]);
  EXPECT_TRUE(keptBase.endsWith(QStringLiteral(".sqlite")));
  // SQLite finds a write-ahead log by the database name plus "-wal", so both kept files need the
  // same base name to remain a pair. The shorter name sorts first, which makes kept[0] the
  // database.
  EXPECT_EQ(dir.filePath(kept[1]), keptBase + QStringLiteral("-wal"));
  EXPECT_EQ(fileContents(keptBase), damaged);
  EXPECT_EQ(fileContents(keptBase + QStringLiteral("-wal")), QByteArray("wal bytes"));
  // A stale log left under the library's name would sit beside the new database as if it belonged
  // to it.
  EXPECT_FALSE(QFileInfo::exists(library() + QStringLiteral("-wal")));
  EXPECT_EQ(disk.read(library()).value(), archive);

  // From now on saves go through, incrementally.
  Archive edited = archive;
  edited.collection.blocks.remove(QStringLiteral("B3"));
  const std::int64_t before = disk.liveRowsChanged().value();
  ASSERT_TRUE(disk.write(edited, library()).has_value());
  EXPECT_EQ(disk.liveRowsChanged().value() - before, 1);
}

// A failed read of an absent file must not block the next write, unlike a failed read of a file
// that exists but is unreadable.
TEST_F(LibraryDiskTest, AMissingLibraryIsNotDamaged) {
  ASSERT_FALSE(disk.read(library()).has_value());
  EXPECT_TRUE(disk.write(minimalArchive(), library()).has_value());
}

TEST_F(LibraryDiskTest, OneInstancePerLibraryFolder) {
  // This write makes `disk` take the folder lock, which it keeps for the rest of the test. The
  // lock therefore has to hold between two instances in the same process too.
  ASSERT_TRUE(disk.write(minimalArchive(), library()).has_value());
  {
    LibraryDisk second;
    for (auto result : {second.read(library()).error(), second.write(minimalArchive(), library()).error()}) {
      EXPECT_EQ(result.kind, StorageErrorKind::libraryInUse);
      EXPECT_TRUE(result.message.contains(dir.path())) << result.message.toStdString();
    }
    // collection.json was never created, so getting libraryInUse shows that the lock is reported
    // ahead of the absent source.
    EXPECT_EQ(second.migrateJSON(file("collection.json"), library()).error().kind, StorageErrorKind::libraryInUse);
  }
  // Other folders stay free, and the lock goes with its owner.
  LibraryDisk other;
  // `elsewhere` lies inside the locked folder, so a lock covers its own folder and not the
  // subfolders.
  EXPECT_TRUE(other.write(minimalArchive(), file("elsewhere/collection.sqlite")).has_value());
}

TEST_F(LibraryDiskTest, LockIsReleasedWithItsOwner) {
  { ASSERT_TRUE(LibraryDisk().write(minimalArchive(), library()).has_value()); }
  // The temporary above is destroyed at the end of its statement. If its lock outlived it, this
  // read would fail.
  EXPECT_TRUE(disk.read(library()).has_value());
}

// One attachment that exists nowhere must not stop the backup.
TEST_F(LibraryDiskTest, BackupsCopyWhatExistsAndCountWhatIsMissing) {
  const WritingAssetStore assets(file("library/Attachments"));
  put(file("photo.png"), "png bytes");
  const WritingMedia stored = assets.importFile(file("photo.png"), QStringLiteral("image/png")).value();
  WritingMedia gone = stored;
  // The copy differs from the stored attachment in ID and name, and no file was ever imported
  // under this ID.
  gone.assetID = QString(64, QLatin1Char('a'));
  gone.name = QStringLiteral("gone.png");

  Archive archive = fullArchive();
  Block image = paragraph(QStringLiteral("B1"), {});
  image.kind = BlockKind::image;
  image.media = stored;
  archive.collection.blocks.set(image.id, image);
  History history = *archive.history.find(QStringLiteral("t:T1"));
  Block old = image;
  old.media = gone; // referenced only by an old undo step
  // The entry holds the block before and after the edit. `stored` is thus referenced here and in
  // the collection, yet the report counts it as one copied attachment.
  history.undo.front().blocks.push_back({old.id, old, image});
  archive.history.set(QStringLiteral("t:T1"), history);

  std::promise<StorageResult<BackupReport>> finished;
  disk.enqueueBackup(archive, file("backups/Velmora-2025-01-02.json"), assets,
                     [&](StorageResult<BackupReport> r) { finished.set_value(std::move(r)); });
  auto report = finished.get_future().get();
  ASSERT_TRUE(report.has_value()) << report.error().message.toStdString();
  EXPECT_EQ(report->attachmentsCopied, 1);
  EXPECT_EQ(report->missingAttachments, std::vector<WritingMedia>{gone});
  // The backup keeps the whole archive, including the undo step that points to the missing
  // attachment.
  EXPECT_EQ(disk.read(file("backups/Velmora-2025-01-02.json")).value(), archive);
  EXPECT_TRUE(WritingAssetStore(file("backups/Attachments")).contains(stored));
}

TEST_F(LibraryDiskTest, ANonFiniteNumberNamesItsRecord) {
  Archive archive = fullArchive();
  Workspace workspace = *archive.collection.workspaces.find(QStringLiteral("W1"));
  workspace.zoom = std::numeric_limits<double>::infinity();
  archive.collection.workspaces.set(QStringLiteral("W1"), workspace);
  // The two names select the JSON and the database writer in turn. Both must refuse the infinite
  // zoom with a message naming the record and the field, so that the bad value can be found.
  for (const char* name : {"library.json", "collection.sqlite"}) {
    auto failed = disk.write(archive, file(name));
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("W1"))) << failed.error().message.toStdString();
    EXPECT_TRUE(failed.error().message.contains(QStringLiteral("zoom"))) << failed.error().message.toStdString();
  }
}

} // namespace

// What the library writes is the user's alone whatever the umask: the
// library folder and the database, the attachments, backups with their
// attachments, JSON copies beside the library, and a library folder an older
// version left open to others.
#include "core/foundation/PrivateFiles.h"
#include "core/storage/LibraryDisk.h"
#include "tests/core/storage/StorageFixtures.h"
#include "tests/core/storage/StorageTestFiles.h"
#include "tests/support/Umask.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <future>

#include <sys/stat.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

using velmora::test_support::put;

// Reads with lstat, so a symbolic link would report its own mode rather than its target's. The
// 07777 mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one of
// those fails the comparison too. If lstat fails, the zeroed struct gives 0, which matches neither
// expected mode.
mode_t modeOf(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

class PrivateLibraryFiles : public ::testing::TestWithParam<mode_t> {
protected:
  QString path(const QString& relative) const { return dir.filePath(relative); }

  // Made with the fixture, before the test body changes the umask, so the root folder keeps its
  // normal access under each parameter.
  QTemporaryDir dir;
};

TEST_P(PrivateLibraryFiles, FoldersAreForTheOwnerAloneAndFilesReadableByTheOwnerOnly) {
  const Umask umask(GetParam());
  LibraryDisk disk;
  const QString library = path("Data/Orvane/collection.sqlite");
  const WritingAssetStore attachments(path("Data/Orvane/Attachments"));
  put(path("photo.png"), "not really a picture");
  auto media = attachments.importFile(path("photo.png"), QStringLiteral("image/png"));
  ASSERT_TRUE(media.has_value());
  Archive archive = fullArchive();
  Block image = Block::make(QStringLiteral("image"), BlockKind::image, QString());
  image.media = *media;
  archive.collection.blocks.set(image.id, image);
  ASSERT_TRUE(disk.write(archive, library).has_value());
  // This second archive has no image block, yet the attachment imported earlier must still be on
  // disk for the checks below.
  ASSERT_TRUE(disk.write(fullArchive(), library).has_value()); // and a save after it
  ASSERT_TRUE(LibraryDisk::writeJSON(archive, path("Data/Orvane/Unsaved changes.json")).has_value());
  // The backup reports through a callback. Waiting on the future keeps the promise captured by
  // reference alive until then, and puts the mode checks after the copying.
  std::promise<StorageResult<BackupReport>> backedUp;
  disk.enqueueBackup(archive, path("Backups/Velmora-2026-12-12.json"), attachments,
                     [&](StorageResult<BackupReport> report) { backedUp.set_value(std::move(report)); });
  auto report = backedUp.get_future().get();
  ASSERT_TRUE(report.has_value());
  ASSERT_EQ(report->attachmentsCopied, 1);

  const QString asset = QFileInfo(*attachments.path(*media)).absolutePath();
  const QString backupAsset = QFileInfo(*WritingAssetStore(path("Backups/Attachments")).path(*media)).absolutePath();
  for (const QString& folder :
       {path("Data/Orvane"), attachments.directory(), asset, path("Backups"), path("Backups/Attachments"), backupAsset})
    EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
  for (const QString& file :
       {library, *attachments.path(*media), path("Data/Orvane/Unsaved changes.json"),
        path("Backups/Velmora-2026-12-12.json"), *WritingAssetStore(path("Backups/Attachments")).path(*media)})
    EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
}

// 0 takes nothing away, so a folder asked for as 0777 would stay open to everyone. 0277 takes away
// the owner's write bit as well: 0700 would come out as 0500 and 0600 as 0400, so a mode passed at
// creation isn't enough.
INSTANTIATE_TEST_SUITE_P(Umasks, PrivateLibraryFiles, ::testing::Values(mode_t(0), mode_t(022), mode_t(0277)));

TEST(PrivateLibraryFolder, AFolderLeftOpenToOthersIsClosedWhenTheLibraryIsTaken) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Orvane"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(PrivateFiles::restrict(folder, 0755).has_value());
  {
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(fullArchive(), QDir(folder).filePath(QStringLiteral("collection.sqlite"))).has_value());
  }
  // Opens the folder again after the writer is gone, so the 0700 below can only come from the
  // read.
  ASSERT_TRUE(PrivateFiles::restrict(folder, 0755).has_value());
  LibraryDisk disk;
  ASSERT_TRUE(disk.read(QDir(folder).filePath(QStringLiteral("collection.sqlite"))).has_value());
  EXPECT_EQ(modeOf(folder), 0700u);
}

} // namespace

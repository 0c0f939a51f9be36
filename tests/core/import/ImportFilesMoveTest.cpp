// Moving a batch folder: a rename, or across file systems a complete copy
// (permissions kept) before the source goes.
#include "core/import/ImportFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmora;

namespace {

// A failed stat gives 0, so a missing path can't pass a comparison with 0700 or 0600. The mask
// drops the file type but keeps the set-id and sticky bits, so a stray special bit also breaks the
// equality.
mode_t modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Paths with different st_dev values lie on different file systems, where rename(2) fails with
// EXDEV and only a copy can move the batch.
dev_t deviceOf(const QString& path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return info.st_dev;
}

// A batch: a 0700 folder with a 0600 file and a nested folder.
QString makeBatch(const QString& parent) {
  const QString batch = QDir(parent).filePath("batch");
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void and this one
  // returns the path.
  EXPECT_TRUE(ImportFiles::makeFolders(batch + "/files/deep", 0700).has_value());
  EXPECT_TRUE(ImportFiles::writeAtomically(batch + "/files/deep/page", "bytes", 0600).has_value());
  EXPECT_TRUE(ImportFiles::writeAtomically(batch + "/Import report.json", "{}", 0600).has_value());
  return batch;
}

// An ASSERT that fails here leaves only this helper; the calling test goes on. The exact modes
// match those makeBatch asked for, so change both together.
void expectMovedBatch(const QString& from, const QString& to) {
  EXPECT_FALSE(QFileInfo::exists(from));
  QFile page(to + "/files/deep/page");
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  EXPECT_EQ(page.readAll(), QByteArray("bytes"));
  EXPECT_EQ(modeOf(to), 0700u);
  EXPECT_EQ(modeOf(to + "/files/deep"), 0700u);
  EXPECT_EQ(modeOf(to + "/files/deep/page"), 0600u);
  EXPECT_EQ(modeOf(to + "/Import report.json"), 0600u);
}

TEST(ImportFilesMove, RenameAndCopyBothMoveEverything) {
  QTemporaryDir dir;
  const QString renamed = dir.filePath("renamed");
  const QString batch = makeBatch(dir.path());
  ASSERT_TRUE(ImportFiles::moveTree(batch, renamed).has_value());
  expectMovedBatch(batch, renamed);

  // The first move's result is the source of this one, so the order matters. Calling
  // copyThenRemove directly tests the copy even where there is no second file system.
  const QString copied = dir.filePath("copied");
  ASSERT_TRUE(ImportFiles::copyThenRemove(renamed, copied).has_value());
  expectMovedBatch(renamed, copied);
}

TEST(ImportFilesMove, AFailedMoveLeavesTheSourceAsItWas) {
  QTemporaryDir dir;
  const QString batch = makeBatch(dir.path());
  // The target's parent is a file: neither a rename nor a copy can go there.
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(ImportFiles::moveTree(batch, dir.filePath("file/batch")).has_value());
  EXPECT_FALSE(ImportFiles::copyThenRemove(batch, dir.filePath("file/batch")).has_value());
  EXPECT_TRUE(QFileInfo::exists(batch + "/files/deep/page"));
  // A source that doesn't exist must be reported as a failure, not taken as an empty move.
  EXPECT_FALSE(ImportFiles::moveTree(dir.filePath("missing"), dir.filePath("elsewhere")).has_value());
}

TEST(ImportFilesMove, AcrossFileSystemsTheBatchIsCopied) {
  QTemporaryDir dir;
  QTemporaryDir memory(QStringLiteral("/dev/shm/velmora-move-XXXXXX"));
  if (!memory.isValid() || deviceOf(memory.path()) == deviceOf(dir.path()))
    GTEST_SKIP() << "no second file system to move across";
  const QString batch = makeBatch(memory.path());
  const QString target = dir.filePath("kept");
  ASSERT_TRUE(ImportFiles::moveTree(batch, target).has_value());
  expectMovedBatch(batch, target);
}

} // namespace

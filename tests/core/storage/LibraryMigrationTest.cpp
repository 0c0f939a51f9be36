// Migrating "collection.json" into "collection.sqlite": verified before it
// takes its place, the JSON file left exactly as it was, nothing temporary
// left behind, and the first save afterwards incremental.
#include "core/storage/LibraryMigration.h"
#include "core/storage/LibraryDisk.h"
#include "tests/core/storage/StorageFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <future>

using namespace velmora;
using namespace velmora::testing;

namespace {

// Gives each test a folder of its own and one LibraryDisk that stays alive for the whole test, so
// a migration and the saves after it go through the same instance.
class LibraryMigrationTest : public ::testing::Test {
protected:
  QString json() const { return dir.filePath(QStringLiteral("collection.json")); }
  QString database() const { return dir.filePath(QStringLiteral("collection.sqlite")); }
  // The names looked for start with a dot, which counts as hidden on Unix; without QDir::Hidden
  // the list would come back empty there and the checks on it would prove nothing.
  QStringList temporaries() const {
    return QDir(dir.path()).entryList({QStringLiteral(".library-*")}, QDir::Files | QDir::Hidden);
  }

  // Declared before disk, so it is destroyed after it: the disk has let go of its files by the
  // time the folder is removed.
  QTemporaryDir dir;
  LibraryDisk disk;
};

TEST_F(LibraryMigrationTest, MovesTheLibraryIntoADatabase) {
  Archive archive = fullArchive();
  // These optional parts are left unset, and the comparison below expects them to be still unset
  // after the migration.
  archive.sync.reset();
  archive.presentation.reset();
  archive.activity.reset();
  ASSERT_TRUE(LibraryDisk::writeJSON(archive, json()).has_value());
  const QByteArray original = fileContents(json());

  auto migrated = disk.migrateJSON(json(), database());
  ASSERT_TRUE(migrated.has_value()) << migrated.error().message.toStdString();
  EXPECT_EQ(*migrated, archive);
  EXPECT_EQ(fileContents(json()), original);
  EXPECT_TRUE(temporaries().isEmpty());
  // A second instance is refused because disk keeps its hold on the folder after migrating.
  EXPECT_EQ(LibraryDisk().read(database()).error().kind, StorageErrorKind::libraryInUse);

  // The first save after it writes only what changed.
  Archive edited = archive;
  edited.collection.blocks.set(QStringLiteral("B1"), paragraph(QStringLiteral("B1"), QStringLiteral("edited")));
  // Taken after the migration, so the difference below counts only the rows of the next save: one
  // block edited, one row changed.
  const std::int64_t before = disk.liveRowsChanged().value();
  std::promise<StorageResult<void>> saved;
  // The outcome arrives through the callback; waiting on the future keeps the promise alive until
  // then and makes sure the save is done before the rows are counted.
  disk.enqueue(edited, database(), false, [&](StorageResult<void> r) { saved.set_value(r); });
  ASSERT_TRUE(saved.get_future().get().has_value());
  EXPECT_EQ(disk.liveRowsChanged().value() - before, 1);

  // Once the database exists it is the library; the JSON file is not read.
  QFile::remove(json());
  EXPECT_EQ(disk.migrateJSON(json(), database()).value(), edited);
}

TEST_F(LibraryMigrationTest, RefusesUnknownVersionsAndLeavesNothing) {
  Archive archive = minimalArchive();
  // The JSON itself is well formed, so the refusal comes as corruptFile and not as the json error
  // that a missing key gives.
  archive.collection.version = 5;
  ASSERT_TRUE(LibraryDisk::writeJSON(archive, json()).has_value());
  auto migrated = disk.migrateJSON(json(), database());
  ASSERT_FALSE(migrated.has_value());
  EXPECT_EQ(migrated.error().kind, StorageErrorKind::corruptFile);
  EXPECT_FALSE(QFileInfo::exists(database()));
  EXPECT_TRUE(temporaries().isEmpty());
}

TEST_F(LibraryMigrationTest, AnUnreadableJsonLibraryCreatesNothing) {
  QFile broken(json());
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(R"({"collection":{},"session":{}})"); // no "history"
  broken.close();
  auto failed = disk.migrateJSON(json(), database());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, StorageErrorKind::json);
  EXPECT_FALSE(QFileInfo::exists(database()));
  EXPECT_TRUE(temporaries().isEmpty());
}

TEST(MoveWithoutReplacing, NeverReplacesAnExistingFile) {
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
  for (const QString& path : {a, b}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each file holds its own path, so the contents found at b tell which of the two files is
    // there.
    file.write(path.toUtf8());
  }
  auto moved = moveWithoutReplacing(a, b);
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error().code, EEXIST);
  EXPECT_EQ(fileContents(b), b.toUtf8());
  ASSERT_TRUE(QFile::remove(b));
  // This also shows that the refused move left a in place, since it can still be moved once b is
  // gone.
  EXPECT_TRUE(moveWithoutReplacing(a, b).has_value());
  EXPECT_EQ(fileContents(b), a.toUtf8());
}

} // namespace

// The recovery copy written when the program must end with a library it
// can't save: its name, and the fallback from the library's folder to the
// next one.
#include "ShellTestSupport.h"

#include "Velmora/shell/RecoveryCopy.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"
#include "tests/support/WriteProtection.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The fixed time of 100 makes the archive the same on every run, so a copy read back can be
// compared with it as a whole.
Archive someLibrary() {
  Archive archive;
  addThought(archive.collection, QStringLiteral("Unsaved"), Timestamp{100});
  return archive;
}

// Turns the answer given through the callback into a returned value: the event loop is spun until
// the callback has filled the result. If no answer comes, the expectation fails and the caller
// gets the error "no answer" in place of an empty optional, so its own check fails with words to
// read.
std::expected<QString, QString> write(LibraryDisk& disk, const Archive& archive, const QStringList& folders) {
  std::optional<std::expected<QString, QString>> result;
  QObject context;
  writeRecoveryCopy(disk, archive, folders, QStringLiteral("Unsaved changes test.json"), &context,
                    [&](std::expected<QString, QString> written) { result = std::move(written); });
  EXPECT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
  return result.value_or(std::unexpected(QStringLiteral("no answer")));
}

TEST(RecoveryCopy, IsNamedForTheLocalMomentWithoutColons) {
  // Built in local time, so the expected name holds in whatever time zone the test runs. 14:07:09
  // on 5 March becomes "2024-03-05 14.07.09": each part keeps its leading zero, and dots stand
  // where Windows file names allow no colon.
  const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
  EXPECT_EQ(recoveryCopyName(Timestamp::fromDateTime(at)), QStringLiteral("Unsaved changes 2024-03-05 14.07.09.json"));
}

TEST(RecoveryCopy, FallsBackToTheNextFolderAndSaysWhereItWent) {
  testing::widgetApplication();
  QTemporaryDir home;
  const QString library = home.filePath(QStringLiteral("library"));
  const QString cache = home.filePath(QStringLiteral("cache"));
  // Just the library's folder is made. The cache folder doesn't exist yet, so the fallback below
  // also needs it to be created on the way.
  QDir().mkpath(library);
  LibraryDisk disk;
  const Archive archive = someLibrary();

  auto first = write(disk, archive, {library, cache});
  ASSERT_TRUE(first.has_value()) << first.error().toStdString();
  EXPECT_EQ(*first, QDir(library).filePath(QStringLiteral("Unsaved changes test.json")));
  EXPECT_EQ(LibraryDisk::readJSON(*first).value(), archive);
  // Both rounds use the same file name, so the first copy goes before the second round begins.
  QFile::remove(*first);

  // Declared after the temporary folder, so it is destroyed before that folder is removed. Some
  // processes, such as one run as root, ignore write permissions; the fallback can't be provoked
  // there and the rest is skipped.
  testing::WriteProtection protection(library);
  if (!protection.effective()) GTEST_SKIP() << "this process writes through any protection";
  auto fallback = write(disk, archive, {library, cache});
  ASSERT_TRUE(fallback.has_value()) << fallback.error().toStdString();
  EXPECT_EQ(*fallback, QDir(cache).filePath(QStringLiteral("Unsaved changes test.json")));
  EXPECT_EQ(LibraryDisk::readJSON(*fallback).value(), archive);

  // With the protected folder as the sole choice there is nowhere to fall back to, and the error
  // has to name the folder that was tried.
  auto nowhere = write(disk, archive, {library});
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_TRUE(nowhere.error().contains(library)) << nowhere.error().toStdString();
}

// Copies go where the system doesn't clean: beside the library, then the
// program's data folder; the cache, which may be emptied, only last.
TEST(RecoveryCopy, IsKeptInTheDataFolderBeforeTheCache) {
  const QStringList folders = recoveryCopyFolders(QStringLiteral("/somewhere/Orvane/collection.sqlite"));
  // Asserted, not merely expected, because the lines below index all three places.
  ASSERT_EQ(folders.size(), 3);
  EXPECT_EQ(folders[0], QStringLiteral("/somewhere/Orvane"));
  EXPECT_EQ(folders[1], QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                            .filePath(QStringLiteral("Recovery copies")));
  EXPECT_EQ(folders[2], QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

// At the next start: the copies written since the last one told of, newest
// first, and one sentence that names the newest.
TEST(RecoveryCopy, CopiesWrittenSinceTheLastStartAreFoundNewestFirst) {
  QTemporaryDir home;
  const QString library = home.filePath(QStringLiteral("library"));
  const QString data = home.filePath(QStringLiteral("data"));
  QDir().mkpath(library);
  QDir().mkpath(data);
  // Makes a file that looks as old as asked. The flush has to come before the time is set: bytes
  // still buffered would be written on closing and make the file new again.
  auto copy = [](const QString& path, int secondsAgo) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.flush();
    file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
  };
  // The ages decide the order across both folders: 10, 60, then 7200 seconds. The plain
  // collection.json is the youngest of the four files but doesn't have a copy's name; if it were
  // counted, there would be four results with it in front.
  copy(QDir(library).filePath(QStringLiteral("Unsaved changes old.json")), 7200);
  copy(QDir(data).filePath(QStringLiteral("Unsaved changes newer.json")), 60);
  copy(QDir(library).filePath(QStringLiteral("Unsaved changes newest.json")), 10);
  copy(QDir(library).filePath(QStringLiteral("collection.json")), 5);

  // Without a last start there is no lower bound, so the copy two hours old is found too.
  const std::vector<FoundRecoveryCopy> all = findRecoveryCopies({library, data}, std::nullopt);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[0].path.endsWith(QStringLiteral("newest.json")));
  EXPECT_TRUE(all[1].path.endsWith(QStringLiteral("newer.json")));
  // An hour's bound lets the copies of 10 and 60 seconds through and drops the one of 7200.
  const Timestamp hourAgo = Timestamp::fromDateTime(QDateTime::currentDateTime().addSecs(-3600));
  const std::vector<FoundRecoveryCopy> recent = findRecoveryCopies({library, data}, hourAgo);
  ASSERT_EQ(recent.size(), 2u);
  // The bound is exclusive: asking from the newest copy's own time finds nothing, so a copy
  // already told of isn't told of again.
  EXPECT_TRUE(findRecoveryCopies({library, data}, recent.front().written).empty());

  // A single copy is named by its path, written with the platform's separators; from two on, the
  // sentence gives the count and names the newest.
  EXPECT_EQ(recoveryCopiesNotice({recent.front()}),
            QStringLiteral("Velmora couldn\u2019t save your last changes before it closed and kept them in \u201c") +
                QDir::toNativeSeparators(recent.front().path) +
                QStringLiteral("\u201d. Restore that file from Library settings to bring them back."));
  EXPECT_TRUE(recoveryCopiesNotice(recent).contains(QStringLiteral("kept 2 recovery copies, the newest in")));
}

} // namespace
} // namespace velmora

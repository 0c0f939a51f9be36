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
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

Archive someLibrary() {
  Archive archive;
  addThought(archive.collection, QStringLiteral("Unsaved"), Timestamp{100});
  return archive;
}

std::expected<QString, QString> write(LibraryDisk& disk, const Archive& archive, const QStringList& folders) {
  std::optional<std::expected<QString, QString>> result;
  QObject context;
  writeRecoveryCopy(disk, archive, folders, QStringLiteral("Unsaved changes test.json"), &context,
                    [&](std::expected<QString, QString> written) { result = std::move(written); });
  EXPECT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
  return result.value_or(std::unexpected(QStringLiteral("no answer")));
}

TEST(RecoveryCopy, IsNamedForTheLocalMomentWithoutColons) {
  const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
  EXPECT_EQ(recoveryCopyName(Timestamp::fromDateTime(at)), QStringLiteral("Unsaved changes 2024-03-05 14.07.09.json"));
}

TEST(RecoveryCopy, FallsBackToTheNextFolderAndSaysWhereItWent) {
  testing::widgetApplication();
  QTemporaryDir home;
  const QString library = home.filePath(QStringLiteral("library"));
  const QString cache = home.filePath(QStringLiteral("cache"));
  QDir().mkpath(library);
  LibraryDisk disk;
  const Archive archive = someLibrary();

  auto first = write(disk, archive, {library, cache});
  ASSERT_TRUE(first.has_value()) << first.error().toStdString();
  EXPECT_EQ(*first, QDir(library).filePath(QStringLiteral("Unsaved changes test.json")));
  EXPECT_EQ(LibraryDisk::readJSON(*first).value(), archive);
  QFile::remove(*first);

  testing::WriteProtection protection(library);
  if (!protection.effective()) GTEST_SKIP() << "this process writes through any protection";
  auto fallback = write(disk, archive, {library, cache});
  ASSERT_TRUE(fallback.has_value()) << fallback.error().toStdString();
  EXPECT_EQ(*fallback, QDir(cache).filePath(QStringLiteral("Unsaved changes test.json")));
  EXPECT_EQ(LibraryDisk::readJSON(*fallback).value(), archive);

  auto nowhere = write(disk, archive, {library});
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_TRUE(nowhere.error().contains(library)) << nowhere.error().toStdString();
}

} // namespace
} // namespace velmora

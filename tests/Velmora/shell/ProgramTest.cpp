// The built program, run as a user would: a termination signal saves and
// ends it cleanly, and a second launch hands over to the first.
#include "ShellTestSupport.h"

#include "Velmora/store/LibraryOpening.h"

#include "core/foundation/Timestamp.h"
#include "core/storage/LibraryDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// The program sits beside the tests in the build tree.
QString programPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../Velmora/velmora"));
}

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    if (!QFileInfo(programPath()).isExecutable()) GTEST_SKIP() << "velmora is not built";
    ASSERT_TRUE(home.isValid());
    QDir(home.path()).mkpath(QStringLiteral("data/Orvane"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QString libraryFolder() const { return home.filePath(QStringLiteral("data/Orvane")); }
  QString databaseFile() const { return libraryFolder() + QStringLiteral("/collection.sqlite"); }
  bool libraryOpened() const { return QFileInfo::exists(libraryFolder() + QLatin1Char('/') + LibraryDisk::lockFileName()); }

  std::unique_ptr<QProcess> launch() {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(programPath(), {});
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
  }

  // A library on disk, as an earlier run would have left it.
  Archive writeLibrary() {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    EXPECT_TRUE(disk.write(opening.archive, opening.file).has_value());
    return opening.archive;
  }

  // The lock appears only once the program has the library open.
  void expectUnlocked() const {
    EXPECT_FALSE(libraryOpened()) << "the library is still locked by the test";
  }

  QTemporaryDir home;
};

TEST_F(ProgramTest, TerminationSignalEndsCleanlyAndLosesNothing) {
  const Archive written = writeLibrary();
  expectUnlocked();
  auto program = launch();
  ASSERT_TRUE(testing::spinUntil([&] { return libraryOpened(); })) << "the program did not open the library";
  program->terminate();  // SIGTERM
  ASSERT_TRUE(program->waitForFinished(10000));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);

  LibraryDisk reader;
  auto stored = reader.read(databaseFile());
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  EXPECT_EQ(stored->collection.thoughts.size(), written.collection.thoughts.size());
  for (const auto& [id, thought] : written.collection.thoughts) EXPECT_TRUE(stored->collection.thoughts.contains(id));
}

TEST_F(ProgramTest, ASecondLaunchHandsOverToTheRunningProgram) {
  writeLibrary();
  expectUnlocked();
  auto first = launch();
  ASSERT_TRUE(testing::spinUntil([&] { return libraryOpened(); }));
  auto second = launch();
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);
  first->terminate();
  ASSERT_TRUE(first->waitForFinished(10000));
  EXPECT_EQ(first->exitCode(), 0);
}

} // namespace
} // namespace velmora

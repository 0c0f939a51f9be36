// The built program, run as a user would: a termination signal saves and
// ends it cleanly, and a second launch hands over to the first. A change
// still waiting to be saved when the signal comes is written before the
// process ends: for that the program runs in a child process of this test
// (the same entry as the program, plus one click on "Start writing").
#include "ShellTestSupport.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/SettingsPortal.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LibraryOpening.h"

#include "bench/support/LibraryGenerator.h"
#include "core/foundation/Timestamp.h"
#include "core/storage/LibraryDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace velmora {
namespace {

using testing::programPath;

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
  bool libraryOpened() const {
    return QFileInfo::exists(libraryFolder() + QLatin1Char('/') + LibraryDisk::lockFileName());
  }

  // `program` with `arguments`, in this test's home; by default the real one.
  std::unique_ptr<QProcess> launch(const QString& program = programPath(), const QStringList& arguments = {},
                                   const QProcessEnvironment& extra = {}, bool waitUntilStarted = true) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = testing::homeEnvironment(home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& key : extra.keys()) environment.insert(key, extra.value(key));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    if (waitUntilStarted) {
      EXPECT_TRUE(process->waitForStarted(5000));
    }
    return process;
  }

  // A library on disk, as an earlier run would have left it; `unfocused`
  // leaves nothing open, so the window shows its empty state.
  Archive writeLibrary(bool unfocused = false) {
    LibraryDisk disk;
    SystemClock clock;
    LibraryOpening opening = LibraryOpening::read(libraryFolder(), disk, clock);
    if (unfocused) opening.archive.session.focused.reset();
    EXPECT_TRUE(disk.write(opening.archive, opening.file).has_value());
    return opening.archive;
  }

  // Sends SIGTERM, expects a clean end, and reads what the program left.
  static std::optional<Archive> terminateAndRead(QProcess& program, const QString& database) {
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    LibraryDisk reader;
    auto stored = reader.read(database);
    EXPECT_TRUE(stored.has_value()) << stored.error().message.toStdString();
    return stored ? std::optional<Archive>(std::move(*stored)) : std::nullopt;
  }

  // The lock appears only once the program has the library open.
  void expectUnlocked() const { EXPECT_FALSE(libraryOpened()) << "the library is still locked by the test"; }

  QTemporaryDir home;
};

TEST_F(ProgramTest, TerminationSignalEndsCleanlyAndLosesNothing) {
  const Archive written = writeLibrary();
  expectUnlocked();
  auto program = launch();
  ASSERT_TRUE(testing::spinUntil([&] { return libraryOpened(); })) << "the program did not open the library";
  const std::optional<Archive> stored = terminateAndRead(*program, databaseFile());
  ASSERT_TRUE(stored);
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

// Two launches at the same instant: exactly one runs the window, the other
// hands over to it and ends, whichever wins.
TEST_F(ProgramTest, TwoLaunchesAtTheSameInstantLeaveOneProgram) {
  writeLibrary();
  expectUnlocked();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    auto first = launch(programPath(), {}, {}, false);
    auto second = launch(programPath(), {}, {}, false);
    ASSERT_TRUE(first->waitForStarted(5000));
    ASSERT_TRUE(second->waitForStarted(5000));
    const auto ended = [](QProcess& p) { return p.state() == QProcess::NotRunning; };
    ASSERT_TRUE(testing::spinUntil([&] { return ended(*first) || ended(*second); }, 20000))
        << "both launches kept running: two windows";
    QProcess& gone = ended(*first) ? *first : *second;
    QProcess& running = ended(*first) ? *second : *first;
    EXPECT_EQ(gone.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gone.exitCode(), 0);
    ASSERT_TRUE(testing::spinUntil([&] { return libraryOpened(); })) << "the one left doesn't hold the library";
    EXPECT_EQ(running.state(), QProcess::Running);
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(20000));
    EXPECT_EQ(running.exitCode(), 0);
    ASSERT_TRUE(testing::spinUntil([&] { return !libraryOpened(); }));
  }
}

constexpr auto kChildMode = "VELMORA_PROGRAM_CHILD";

// The program's own entry, run by the test below in a child process: once
// the library is open it clicks "Start writing" and says on its output
// whether the new thought is still waiting to be saved.
// The program's own entry in this child process: `whenOpened` runs once the
// library is open; the process ends with the program.
[[noreturn]] void runChildProgram(std::function<void(ShellApplication&)> whenOpened) {
  testing::widgetApplication();
  const int code = runProgram([&whenOpened](ShellApplication& shell) {
    QObject::connect(&shell, &ShellApplication::opened, &shell, [&shell, &whenOpened] { whenOpened(shell); });
  });
  std::fflush(stdout);
  std::_Exit(code);
}

TEST(ProgramChild, StartsWritingThenWaits) {
  if (qEnvironmentVariable(kChildMode) != QStringLiteral("start-writing")) GTEST_SKIP() << "run by a parent test";
  runChildProgram([](ShellApplication& shell) {
    shell.rootView()->startWritingButton()->click();
    const AppStore& store = *shell.store();
    const bool pending = store.saving().needsSave() && (store.saving().scheduled() || store.saving().isSaving());
    std::printf("%s\n", pending ? "change pending" : "nothing pending");
    std::fflush(stdout);
  });
}

TEST_F(ProgramTest, TerminationSignalSavesAChangeStillPending) {
  const Archive written = writeLibrary(true);
  QProcessEnvironment child;
  child.insert(QString::fromLatin1(kChildMode), QStringLiteral("start-writing"));
  auto program = launch(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=ProgramChild.StartsWritingThenWaits")}, child);
  QByteArray said;
  ASSERT_TRUE(testing::spinUntil([&] {
    said += program->readAllStandardOutput();
    return said.contains(" pending\n");
  })) << said.toStdString();
  ASSERT_TRUE(said.contains("change pending")) << "the save had already run; nothing left to prove";
  const std::optional<Archive> stored = terminateAndRead(*program, databaseFile());
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->collection.thoughts.size(), written.collection.thoughts.size() + 1);
  ASSERT_TRUE(stored->session.focused.has_value()) << "the new thought is the one open";
  EXPECT_FALSE(written.collection.thoughts.contains(stored->session.focused->rawID));
  EXPECT_TRUE(stored->collection.thoughts.contains(stored->session.focused->rawID));
}

// Run by the test below: once a large library is open it starts a thought
// and asks to quit at once, as a termination signal does, while the
// references of the library are still being settled after opening.
TEST(ProgramChild, StartsWritingAndQuitsWhileTheLibraryIsSettled) {
  if (qEnvironmentVariable(kChildMode) != QStringLiteral("quit-while-settling")) GTEST_SKIP() << "run by a parent test";
  runChildProgram([](ShellApplication& shell) {
    shell.rootView()->startWritingButton()->click();
    const bool settling = shell.store()->transactions().referencesSettling();
    std::printf("%s\n", settling ? "quitting while settling" : "quitting, nothing settling");
    std::fflush(stdout);
    shell.requestTermination();
  });
}

// The whole-library passes that follow opening are stopped by a quit, not
// waited for; the edit made just before still reaches the disk.
TEST_F(ProgramTest, QuittingWhileTheLibraryIsSettledSavesTheLastEdit) {
  Archive written;
  written.collection = generateLibrary({.thoughts = 2000, .blocks = 20000, .workspaces = 2, .seed = 5});
  written.session.focused.reset();
  ASSERT_TRUE(LibraryDisk().write(written, databaseFile()).has_value());
  QProcessEnvironment child;
  child.insert(QString::fromLatin1(kChildMode), QStringLiteral("quit-while-settling"));
  auto program =
      launch(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=ProgramChild.StartsWritingAndQuitsWhileTheLibraryIsSettled")}, child);
  ASSERT_TRUE(program->waitForFinished(60000)) << "the quit did not end the program";
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(program->readAllStandardOutput().contains("quitting while settling"))
      << "the quit came after the settling: nothing proved";
  LibraryDisk reader;
  auto stored = reader.read(databaseFile());
  ASSERT_TRUE(stored.has_value()) << stored.error().message.toStdString();
  ASSERT_EQ(stored->collection.thoughts.size(), written.collection.thoughts.size() + 1);
  ASSERT_TRUE(stored->session.focused.has_value()) << "the new thought is the one open";
  EXPECT_FALSE(written.collection.thoughts.contains(stored->session.focused->rawID));
  EXPECT_TRUE(stored->collection.thoughts.contains(stored->session.focused->rawID));
  EXPECT_EQ(stored->collection.connections, written.collection.connections);
}

// A person turns on higher contrast, then less motion, in the desktop's
// settings while the program runs: the window follows each at once.
TEST_F(ProgramTest, TheWindowFollowsTheDesktopsContrastAndMotionWhileItRuns) {
  testing::PrivateBus bus;
  if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
  QDBusConnection portalBus = bus.connect(QStringLiteral("settings-portal"));
  testing::SettingsPortal portal(portalBus);
  ASSERT_TRUE(portal.publish());
  writeLibrary();

  QProcess program;
  QProcessEnvironment environment = testing::homeEnvironment(home.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
  environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                     QStringLiteral("velmora.startup.info=true;velmora.window.info=true"));
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::MergedChannels);
  QByteArray said;
  QObject::connect(&program, &QProcess::readyRead, &program, [&] { said += program.readAll(); });
  program.start(programPath());
  ASSERT_TRUE(program.waitForStarted(5000));
  ASSERT_TRUE(testing::spinUntil([&] { return said.contains("root view shown"); })) << said.toStdString();

  ASSERT_TRUE(portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 1u));
  EXPECT_TRUE(testing::spinUntil([&] {
    return said.contains("window follows the desktop: light, increased contrast, full motion");
  })) << said.toStdString();
  ASSERT_TRUE(
      portal.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false));
  EXPECT_TRUE(testing::spinUntil([&] {
    return said.contains("window follows the desktop: light, increased contrast, reduced motion");
  })) << said.toStdString();

  program.terminate();
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace velmora

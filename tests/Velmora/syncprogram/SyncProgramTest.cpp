// The real program syncing: an X display of the test's own, a library bound
// to an account, the saved connection in a scripted store (no keyring
// daemon is needed). The program restores the connection at start and
// reports "Up to date"; a click into the writing and typed words from
// outside the process then reach the project's own sync service (run in
// this test's process), while it runs and when the words were typed just
// before quitting; with the test service hung on purpose, quitting still
// ends and the words are in the library file.
//
// The program runs in a child process, this test binary through the
// program's own entry. The child says where the writing is and what the sync
// status reads; the parent clicks and types.
//
// Skipped where Xvfb or the X tools are not installed.
//
// And the sign-in callback: a second start of the program with a
// "com.velmora.auth://complete?…" address hands exactly that address to the
// first, where the waiting sign-in takes it, and ends.
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/support/SyncServiceInProcess.h"
#include "tests/support/SyncTestServer.h"

#include "Velmora/editor/BlockTextView.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/sync/AccountBrowser.h"
#include "Velmora/sync/SyncController.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"
#include "core/sync/SyncReplica.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velmora {
namespace {

constexpr auto kSyncChildAddress = "VELMORA_SYNC_PROGRAM_CHILD";
constexpr auto kCallbackChild = "VELMORA_CALLBACK_PROGRAM_CHILD";
const QString kAccount = QStringLiteral("6B0F1E52-3C65-4E4B-9C52-8A1F7F3B2D11");
const QString kDevice = QStringLiteral("0C7E2F5A-9D1B-4C3E-8F6A-2B4D6E8F0A12");
const QString kToken = QStringLiteral("program-device-secret");

// ---- the child: the program's own entry with the test's service ----
//
// Says "status: <text>" each time the sync status changes, and "writing X Y"
// once the focused writing shows (a point inside its text on the screen).
TEST(SyncProgramChild, Runs) {
  const QString address = qEnvironmentVariable(kSyncChildAddress);
  if (address.isEmpty()) GTEST_SKIP() << "run by the tests below";
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  auto credentials = std::make_shared<MemorySyncCredentialStore>();
  credentials->setItem(
      SyncCredential{address, kAccount, kDevice, kToken, QStringLiteral("writer@example.com")}.encoded());
  QTimer watch;
  QString lastStatus;
  bool placed = false;
  const int code = runProgram(
      [&](ShellApplication& shell) {
        QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
          SyncController* sync = shell.syncController();
          auto report = [&, sync] {
            if (sync->status() == lastStatus) return;
            lastStatus = sync->status();
            testing::childSay(QStringLiteral("status: ") + lastStatus);
          };
          QObject::connect(sync, &SyncController::changed, &shell, report);
          report();
          QObject::connect(&watch, &QTimer::timeout, &shell, [&] {
            if (placed || !shell.window()) return;
            for (BlockTextView* view : shell.window()->findChildren<BlockTextView*>()) {
              if (!view->isVisible() || view->width() < 100) continue;
              // Just inside the first line of the text.
              const QRect area = view->viewport()->rect();
              const QPoint at = view->viewport()->mapToGlobal(QPoint(area.center().x(), area.top() + 60));
              placed = true;
              testing::childSay(QStringLiteral("writing %1 %2").arg(at.x()).arg(at.y()));
              return;
            }
          });
          watch.start(100);
        });
      },
      {}, SyncServiceSetup{SyncServiceEndpoint(QUrl(address), {}), credentials});
  std::fflush(stdout);
  std::_Exit(code);
}

// The first instance for the callback test: says "listening" once a
// sign-in waits, and "callback: <address>" for what it was handed.
TEST(SyncCallbackChild, Runs) {
  if (qEnvironmentVariable(kCallbackChild).isEmpty()) GTEST_SKIP() << "run by the test below";
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const int code = runProgram([&](ShellApplication& shell) {
    QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
      shell.accountCallbacks().listen(
          [](const QUrl& url) { testing::childSay(QStringLiteral("callback: ") + url.toString(QUrl::FullyEncoded)); });
      testing::childSay(QStringLiteral("listening"));
    });
  });
  std::fflush(stdout);
  std::_Exit(code);
}

// ---- the parents ----

class SyncProgram : public testing::ProgramChildTest {
protected:
  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    service = std::make_unique<testing::SyncServiceInProcess>(kAccount, kDevice, kToken);
    address = service->url().toString();
    writeLibrary();
  }

  // The service hangs on purpose: the test service instead.
  void useHungService() {
    server = std::make_unique<testing::SyncTestServer>();
    server->requireToken(kToken.toUtf8());
    address = server->url().toString();
    writeLibrary();
  }

  // One thought, focused, in a library bound to the account; the program
  // sends all of it once connected.
  void writeLibrary() {
    Archive archive;
    const ContentRef thought = addThought(archive.collection, QStringLiteral("Field notes"),
                                          {Block::make(QStringLiteral("8E1D5C3A-2B4F-4A6E-9C8D-7F0A1B2C3D4E"),
                                                       BlockKind::paragraph, QStringLiteral("The first line."))},
                                          Timestamp{1000.0});
    archive.session.focused = thought;
    SyncReplica replica = SyncReplica::make({address, kAccount}, QStringLiteral("program-peer"));
    ASSERT_TRUE(replica.capture(archive.collection, nullptr).has_value());
    archive.sync = std::move(replica);
    writeProgramLibrary(archive);
  }

  void launch() { launchChild(kSyncChildAddress, address, QStringLiteral("SyncProgramChild.Runs")); }

  // Started, connected from the saved connection, the writing clicked.
  void startWriting() {
    launch();
    // The two lines come in either order.
    const auto writing = waitForLine(QStringLiteral("writing (\\d+) (\\d+)"));
    ASSERT_TRUE(writing) << describe();
    program->listenFrom(0);
    ASSERT_TRUE(waitForLine(QStringLiteral("status: Up to date"))) << describe();
    ASSERT_TRUE(focusProgramWindow()) << "the window did not show";
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), writing->captured(1),
                         writing->captured(2), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")}));
  }

  bool type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
  }

  // Whether any row the service holds carries `text`.
  bool serviceHolds(const QString& text) const {
    if (server) {
      for (const auto& [key, held] : server->rows())
        if (SyncProjection::encode(held.value).value_or(QString()).contains(text)) return true;
      return false;
    }
    for (const auto& [key, held] : service->rows())
      if (SyncProjection::encode(held).value_or(QString()).contains(text)) return true;
    return false;
  }

  bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(20);
    }
    return true;
  }

  bool quit() {
    if (!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")})) return false;
    return program->waitForEnd(testing::slowed(30000));
  }

  bool libraryHolds(const QString& text) {
    LibraryDisk disk;
    auto read = disk.read(libraryFile());
    if (!read) return false;
    bool found = false;
    read->collection.blocks.forEach(
        [&](const QString&, const Block& block) { found = found || block.text.contains(text); });
    return found;
  }

  std::unique_ptr<testing::SyncServiceInProcess> service;
  std::unique_ptr<testing::SyncTestServer> server;
  QString address;
};

TEST_F(SyncProgram, WordsTypedInTheRunningProgramReachTheService) {
  ASSERT_NO_FATAL_FAILURE(startWriting());
  ASSERT_TRUE(type(QStringLiteral(" Typed while syncing")));
  ASSERT_TRUE(waitUntil([&] { return serviceHolds(QStringLiteral("Typed while syncing")); })) << describe();
  ASSERT_TRUE(quit()) << describe();
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(libraryHolds(QStringLiteral("Typed while syncing")));
}

TEST_F(SyncProgram, WordsTypedJustBeforeQuittingAreDeliveredAsTheProgramEnds) {
  ASSERT_NO_FATAL_FAILURE(startWriting());
  ASSERT_TRUE(type(QStringLiteral(" Said before quitting")));
  ASSERT_TRUE(quit()) << describe();
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_TRUE(serviceHolds(QStringLiteral("Said before quitting")));
  EXPECT_TRUE(libraryHolds(QStringLiteral("Said before quitting")));
}

TEST_F(SyncProgram, WithTheServiceHungQuittingEndsAndTheWordsStayInTheLibrary) {
  ASSERT_NO_FATAL_FAILURE(useHungService());
  ASSERT_NO_FATAL_FAILURE(startWriting());
  server->inject("v1/", {testing::SyncTestServer::Fault::hang}, 1000);
  ASSERT_TRUE(type(QStringLiteral(" Kept on this computer")));
  ASSERT_TRUE(quit()) << describe();
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_FALSE(serviceHolds(QStringLiteral("Kept on this computer")));
  EXPECT_TRUE(libraryHolds(QStringLiteral("Kept on this computer")));
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

TEST(SyncCallbackProgram, ASecondStartHandsItsCallbackAddressToTheFirstAndEnds) {
  testing::widgetApplication();
  const QString second = testing::programPath();
  if (!QFileInfo(second).isExecutable()) GTEST_SKIP() << "velmora is not built";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  for (const char* folder : {"data", "config", "runtime"}) QDir(home.path()).mkpath(QString::fromLatin1(folder));
  QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment environment = testing::homeEnvironment(home.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

  testing::ProgramUnderTest first(testing::ProgramUnderTest::Lines::output);
  QProcessEnvironment firstEnvironment = environment;
  firstEnvironment.insert(QString::fromLatin1(kCallbackChild), QStringLiteral("1"));
  ASSERT_TRUE(first.launch(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--gtest_filter=SyncCallbackChild.Runs")}, firstEnvironment));
  // A line said at any time since the start.
  auto waitFor = [&](const QString& line) {
    first.listenFrom(0);
    return first.waitForLine(QRegularExpression::escape(line), testing::slowed(30000)).has_value();
  };
  ASSERT_TRUE(waitFor(QStringLiteral("listening"))) << first.report();

  const QString address = QStringLiteral("com.velmora.auth://complete?attempt=6B0F1E52-3C65-4E4B-9C52-8A1F7F3B2D11"
                                         "&grant=Abcdefghijklmnopqrstuvwxyz0123456789_-ABCDE");
  testing::ProgramUnderTest later(testing::ProgramUnderTest::Lines::errors);
  ASSERT_TRUE(later.launch(second, {address}, environment));
  ASSERT_TRUE(later.waitForEnd(testing::slowed(30000))) << "the second start did not end; " << later.report();
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(waitFor(QStringLiteral("callback: ") + address)) << first.report();

  EXPECT_TRUE(first.terminateAndWait(testing::slowed(30000)));
  EXPECT_EQ(first.said().count(QStringLiteral("callback: ")), 1) << first.report();
}

} // namespace
} // namespace velmora

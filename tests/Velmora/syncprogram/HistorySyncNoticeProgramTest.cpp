// The history-sync notice in the real program: a library bound to an
// account on the test service, whose history exchange the service refuses
// with 404. Opened from outside the process (Ctrl+, and a click on the
// Library tab), the settings' History section leads with "History sync
// isn’t available on this server yet." above its first row.
//
// The program runs in a child process, this test binary through the
// program's own entry; the child says where the Library tab is and what the
// notice shows, the parent presses and clicks.
//
// Skipped where Xvfb or the X tools are not installed.
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/support/SyncTestServer.h"

#include "Velmora/activity/ActivitySettingsSection.h"
#include "Velmora/activity/ActivitySyncNotice.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/sync/SyncController.h"

#include "core/model/ContentReplacement.h"
#include "core/sync/SyncReplica.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace velmora {
namespace {

constexpr auto kNoticeChildAddress = "VELMORA_HISTORY_NOTICE_CHILD";
const QString kNoticeAccount = QStringLiteral("1D4C9A77-5E2B-4F31-8A6C-3B9E0F7D2C41");
const QString kNoticeDevice = QStringLiteral("7A2E5C19-0B4D-4E8F-9C3A-6D1F2B8E4A50");
const QString kNoticeToken = QStringLiteral("history-notice-secret");

// Says "status: <text>" as the sync status changes, "library tab X Y" once
// the settings' Library tab shows, and "notice: <text> above the rows" or
// "notice: none" as the History section's notice changes.
TEST(HistoryNoticeProgramChild, Runs) {
  const QString address = qEnvironmentVariable(kNoticeChildAddress);
  if (address.isEmpty()) GTEST_SKIP() << "run by the test below";
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  auto credentials = std::make_shared<MemorySyncCredentialStore>();
  credentials->setItem(
      SyncCredential{address, kNoticeAccount, kNoticeDevice, kNoticeToken, QStringLiteral("writer@example.com")}
          .encoded());
  QTimer watch;
  QString lastStatus;
  QString lastNotice;
  bool tabTold = false;
  const int code = runProgram(
      [&](ShellApplication& shell) {
        QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
          SyncController* sync = shell.syncController();
          QObject::connect(sync, &SyncController::changed, &shell, [&, sync] {
            if (sync->status() == lastStatus) return;
            lastStatus = sync->status();
            testing::childSay(QStringLiteral("status: ") + lastStatus);
          });
          QObject::connect(&watch, &QTimer::timeout, &shell, [&] {
            QWidget* window = shell.window();
            if (!window) return;
            if (auto* tab = window->findChild<QWidget*>(QStringLiteral("page-tab-Library"));
                !tabTold && tab && tab->isVisible()) {
              tabTold = true;
              const QPoint at = tab->mapToGlobal(tab->rect().center());
              testing::childSay(QStringLiteral("library tab %1 %2").arg(at.x()).arg(at.y()));
            }
            auto* section = window->findChild<ActivitySettingsSection*>();
            if (!section || !section->isVisible()) return;
            ActivitySyncNotice* notice = section->syncNotice();
            QString said = QStringLiteral("none");
            if (notice && notice->isVisible()) {
              const bool leads =
                  notice->mapTo(section, QPoint()).y() < section->recordRow()->mapTo(section, QPoint()).y();
              said = notice->text() + (leads ? QStringLiteral(" above the rows") : QStringLiteral(" below a row"));
            }
            if (said == lastNotice) return;
            lastNotice = said;
            testing::childSay(QStringLiteral("notice: ") + said);
          });
          watch.start(100);
        });
      },
      {}, SyncServiceSetup{SyncServiceEndpoint(QUrl(address), {}), credentials});
  std::fflush(stdout);
  std::_Exit(code);
}

class HistoryNoticeProgram : public testing::ProgramChildTest {
protected:
  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    server = std::make_unique<testing::SyncTestServer>();
    server->requireToken(kNoticeToken.toUtf8());
    Archive archive;
    archive.session.focused = addThought(archive.collection, QStringLiteral("Field notes"),
                                         {Block::make(QStringLiteral("5C1A8E2D-4B7F-4E3A-9D6C-0F2B8A1E7C53"),
                                                      BlockKind::paragraph, QStringLiteral("The first line."))},
                                         Timestamp{1000.0});
    SyncReplica replica = SyncReplica::make({server->url().toString(), kNoticeAccount}, QStringLiteral("notice-peer"));
    ASSERT_TRUE(replica.capture(archive.collection, nullptr).has_value());
    archive.sync = std::move(replica);
    writeProgramLibrary(archive);
  }

  std::unique_ptr<testing::SyncTestServer> server;
};

TEST_F(HistoryNoticeProgram, ARefusedHistoryExchangeShowsItsSentenceAtTheTopOfTheHistorySettings) {
  // The service has no history exchange: every request of it is answered 404.
  server->inject("v1/activity/exchange", {testing::SyncTestServer::Fault::status, 404}, 20);
  launchChild(kNoticeChildAddress, server->url().toString(), QStringLiteral("HistoryNoticeProgramChild.Runs"));
  ASSERT_TRUE(waitForLine(QStringLiteral("status: Up to date"), 60000)) << describe();
  ASSERT_TRUE(focusProgramWindow()) << "the window did not show";
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
  const auto tab = waitForLine(QStringLiteral("library tab (\\d+) (\\d+)"), 60000);
  ASSERT_TRUE(tab) << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), tab->captured(1), tab->captured(2),
                       QStringLiteral("click"), QStringLiteral("1")}));
  ASSERT_TRUE(
      waitForLine(QStringLiteral("notice: History sync isn’t available on this server yet\\. above the rows"), 60000))
      << describe();
  keepScreenshot("VELMORA_HISTORY_NOTICE_SCREENSHOT");
  ASSERT_EQ(program->state(), QProcess::Running) << describe();
  quit();
}

} // namespace
} // namespace velmora

// The real program signing in to sync by e-mail code, on an X display of the
// test's own, against the test service on 127.0.0.1: the library is bound to
// the account but this computer holds no saved connection, and one passage
// was written differently on two other computers. Ctrl+, opens the
// settings, a click chooses Account, then "Use email", the address, the
// code the service sent and Return for "Connect account" (the keyboard is
// not on the page then), all as X events from outside the process. The page then shows the account's e-mail, the
// devices with "This computer" and "Writing to review"; "Review edits…" opens the review sheet with both versions side
// by side, and Escape decides later.
//
// The program runs in a child process: this test binary through the
// program's own entry with the sync screens mounted as main() mounts them,
// given the service's address and an empty credential store that stands in
// for the keyring. The child says where the controls are and what the page
// shows; the parent does all the clicking and typing.
//
// Skipped where Xvfb or the X tools are not installed.
// VELMORA_SYNC_ACCOUNT_SCREENSHOTS names a folder to keep the signed-in page
// ("account-signed-in.png") and the review sheet ("review-sheet.png") in.
#include "tests/Velmora/shell/ProgramChild.h"
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/Velmora/sync-account-program/SyncAccountScreenReports.h"
#include "tests/support/SyncTestServer.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/intelligence/views/AiSettingsPage.h"
#include "Velmora/shell/ProgramEntry.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/SettingsView.h"
#include "Velmora/shell/ShellApplication.h"
#include "Velmora/sync/SyncController.h"
#include "Velmora/sync/SyncCredentialStore.h"
#include "Velmora/sync/views/SyncReviewSheet.h"
#include "Velmora/sync/views/SyncSettingsView.h"
#include "Velmora/sync/views/SyncSignInPages.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncValueText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

namespace velmora {
namespace {

constexpr auto kAccountChildAddress = "VELMORA_SYNC_ACCOUNT_CHILD";
// Set: the child keeps its connection and its model key in the desktop's
// keyring, as the shipped program does (with no session bus: none runs).
constexpr auto kAccountChildKeyring = "VELMORA_SYNC_ACCOUNT_CHILD_KEYRING";
const QString kSignInAccount = QStringLiteral("6B0F1E52-3C65-4E4B-9C52-8A1F7F3B2D11");
const QString kSignInDevice = QStringLiteral("0C7E2F5A-9D1B-4C3E-8F6A-2B4D6E8F0A12");
const QString kReviewedBlock = QStringLiteral("8E1D5C3A-2B4F-4A6E-9C8D-7F0A1B2C3D4E");

// ---- the child: the program's own entry with the test's service ----
//
// Says "opened" once the library shows, "status: <text>" each time the sync
// status changes, what SyncAccountScreenReports.h says of the Account page,
// and for the keyring: "account-issue <text>" and "unlock-connection
// shown|hidden" on the Account page, "tab-ai X Y", then "ai-issue <text>"
// and "unlock-key shown|hidden" on the AI page.
using testing::AccountChildReports;
using testing::reportAccountScreens;

void reportKeyringTexts(ShellApplication& shell, AccountChildReports& reports) {
  SettingsView* settings = shell.rootView() ? shell.rootView()->settingsView() : nullptr;
  if (!settings || !settings->isVisible() || !settings->tabs()) return;
  reports.place(QStringLiteral("tab-ai"), settings->tabs()->option(2));
  const auto shown = [](QWidget* widget) { return widget && widget->isVisible() ? "shown" : "hidden"; };
  if (auto* page = settings->findChild<SyncSettingsView*>(); page && page->isVisible()) {
    if (auto* issue = page->syncProblem() ? page->syncProblem()->findChild<SettingsIssueText*>() : nullptr;
        issue && page->syncProblem()->isVisible())
      reports.say(QStringLiteral("account-issue ") + issue->messageLabel()->text());
    if (page->signInPages())
      reports.say(QStringLiteral("unlock-connection ") + shown(page->signInPages()->unlockButton()));
  }
  if (auto* page = settings->findChild<AiSettingsPage*>(); page && page->isVisible()) {
    if (page->credentialIssueText()->isVisible())
      reports.say(QStringLiteral("ai-issue ") + page->credentialIssueText()->messageLabel()->text());
    reports.say(QStringLiteral("unlock-key ") + shown(page->unlockButton()));
  }
}

TEST(SyncAccountProgramChild, Runs) {
  const QString address = qEnvironmentVariable(kAccountChildAddress);
  if (address.isEmpty()) GTEST_SKIP() << "run by the test below";
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // Nothing saved: this computer has to sign in. Or the desktop's keyring.
  std::shared_ptr<SyncCredentialStore> credentials;
  if (qEnvironmentVariable(kAccountChildKeyring).isEmpty()) credentials = std::make_shared<MemorySyncCredentialStore>();
  AccountChildReports reports;
  QTimer watch;
  QString lastStatus;
  const int code = runProgram(
      [&](ShellApplication& shell) {
        QObject::connect(&shell, &ShellApplication::opened, &shell, [&] {
          SyncController* sync = shell.syncController();
          auto report = [&, sync] {
            if (sync->status() == lastStatus) return;
            lastStatus = sync->status();
            reports.say(QStringLiteral("status: ") + lastStatus);
          };
          QObject::connect(sync, &SyncController::changed, &shell, report);
          report();
          reports.say(QStringLiteral("opened"));
          QObject::connect(&watch, &QTimer::timeout, &shell, [&] {
            reportAccountScreens(shell, reports);
            reportKeyringTexts(shell, reports);
          });
          watch.start(100);
        });
      },
      {}, SyncServiceSetup{SyncServiceEndpoint(QUrl(address), {}), credentials});
  std::fflush(stdout);
  std::_Exit(code);
}

// ---- the parent ----

class SyncAccountProgram : public testing::ProgramChildTest {
protected:
  void SetUp() override {
    prepareProgramHome();
    if (IsSkipped() || HasFatalFailure()) return;
    server = std::make_unique<testing::SyncTestServer>();
    server->setOptions(false, true);
    server->setSignInAccount(kSignInAccount, kSignInDevice, QStringLiteral("writer@example.com"), true);
    // Completing the sign-in adds this computer to the account's devices.
    server->setAccount(QStringLiteral("writer@example.com"),
                       {{QStringLiteral("9A3C7B21-5D4E-4F60-8B1A-C2D3E4F5A6B7"), QStringLiteral("Laptop")}});
    writeLibrary();
  }

  // One thought, bound to the account, whose first passage holds two
  // versions written on two other computers, neither knowing the other's.
  void writeLibrary() {
    Archive archive;
    const ContentRef thought =
        addThought(archive.collection, QStringLiteral("Field notes"),
                   {Block::make(kReviewedBlock, BlockKind::paragraph, QStringLiteral("The first line.")),
                    Block::make(QStringLiteral("5F2A9C1E-7B3D-4E8F-A6B5-1C0D9E8F7A6B"), BlockKind::paragraph,
                                QStringLiteral("A second line nobody changed."))},
                   Timestamp{1000.0});
    archive.session.focused = thought;
    SyncReplica replica = SyncReplica::make({server->url().toString(), kSignInAccount}, QStringLiteral("program-peer"));
    ASSERT_TRUE(replica.capture(archive.collection, nullptr).has_value());
    const QString key = SyncProjection::blockKey(kReviewedBlock);
    SyncRegister held;
    const std::vector<std::pair<QString, QString>> versions = {
        {QStringLiteral("LAPTOP"), QStringLiteral("The first line, as the laptop has it.")},
        {QStringLiteral("STUDIO"), QStringLiteral("The first line, rewritten in the studio.")}};
    for (const auto& [peer, text] : versions) {
      SyncReplica theirs = replica;
      theirs.peerID = peer;
      theirs.counter = 0;
      const auto value = SyncProjection::encode(Block::make(kReviewedBlock, BlockKind::paragraph, text));
      ASSERT_TRUE(value.has_value());
      ASSERT_TRUE(theirs.write(key, *value, true).has_value());
      held = joined(held, *theirs.records.find(key)).value();
    }
    replica.records.set(key, held);
    replica.pending = {};
    auto projected = replica.project(archive.collection);
    ASSERT_TRUE(projected.has_value());
    archive.collection = std::move(*projected);
    archive.sync = std::move(replica);
    writeProgramLibrary(archive);
  }

  void launch(bool keyring = false) {
    launchChild(kAccountChildAddress, server->url().toString(), QStringLiteral("SyncAccountProgramChild.Runs"),
                [keyring](QProcessEnvironment& environment) {
                  if (keyring) environment.insert(QString::fromLatin1(kAccountChildKeyring), QStringLiteral("1"));
                });
  }

  // Waits, letting the service answer meanwhile, until the child said a line
  // matching `pattern` (lines are looked at in any order); returns its match.
  std::optional<QRegularExpressionMatch> waitForLine(const QString& pattern, int ms = 30000) {
    program->listenFrom(0);
    return program->waitForLine(pattern, testing::slowed(ms));
  }

  // Clicks the control the child placed under `name`.
  bool clickOn(const QString& name) {
    const auto placed = waitForLine(name + QStringLiteral(" (\\d+) (\\d+)"));
    if (!placed) return false;
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), placed->captured(1), placed->captured(2),
                    QStringLiteral("click"), QStringLiteral("1")});
  }

  bool type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
  }

  // The visible windows titled `title` (a pattern), each as X dumps it: its
  // place on the screen and its picture.
  std::vector<std::pair<QPoint, QImage>> windowsTitled(const QString& title) {
    std::vector<std::pair<QPoint, QImage>> found;
    const auto ids = display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                             QStringLiteral("--name"), title});
    if (!ids) return found;
    for (const QString& id : QString::fromLatin1(*ids).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const auto geometry =
          display.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
      const auto dump = display.run(QStringLiteral("xwd"), {QStringLiteral("-id"), id, QStringLiteral("-silent")});
      if (!geometry || !dump) continue;
      QPoint at;
      for (const QString& line : QString::fromLatin1(*geometry).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("X="))) at.setX(line.mid(2).toInt());
        if (line.startsWith(QStringLiteral("Y="))) at.setY(line.mid(2).toInt());
      }
      found.emplace_back(at, testing::readXwd(*dump));
    }
    return found;
  }

  // Whether the review sheet's window shows something other than black at
  // its centre within a few seconds (it is drawn a moment after it shows).
  bool sheetDrawn() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
      for (const auto& [at, picture] : windowsTitled(QStringLiteral("^Review writing$"))) {
        const QPoint centre = picture.rect().center();
        if (picture.valid(centre) && qGray(picture.pixel(centre)) > 16) return true;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
    return false;
  }

  // The screen as the user sees it. The root window's dump on this X server
  // does not always hold what a dialog drew over the main window, so each
  // program window is laid over it from its own dump, bottom to top.
  void keepScreenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_SYNC_ACCOUNT_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QImage screen = display.screenshot();
    QPainter painter(&screen);
    for (const QString& title : {QStringLiteral("^Velmora$"), QStringLiteral("^Review writing$")})
      for (const auto& [at, picture] : windowsTitled(title))
        if (picture.width() > 1) painter.drawImage(at, picture);
    painter.end();
    screen.save(QDir(folder).filePath(name));
  }

  // Made once the application object exists.
  std::unique_ptr<testing::SyncTestServer> server;
};

TEST_F(SyncAccountProgram, SigningInByEmailCodeFromTheAccountPageThenReviewingAConflict) {
  launch();
  ASSERT_TRUE(waitForLine(QStringLiteral("opened"))) << describe();
  ASSERT_TRUE(focusProgramWindow()) << "the window did not show";

  // Settings → Account → "Use email".
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
  ASSERT_TRUE(clickOn(QStringLiteral("tab-account"))) << describe();
  ASSERT_TRUE(clickOn(QStringLiteral("use-email"))) << describe();

  // The address, then the code the service sent.
  ASSERT_TRUE(clickOn(QStringLiteral("email"))) << describe();
  ASSERT_TRUE(type(QStringLiteral("writer@example.com")));
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(clickOn(QStringLiteral("code"))) << describe();
  ASSERT_TRUE(type(server->emailCode()));
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

  // The account preview; Return is the window's key for "Connect account",
  // wherever the keyboard went when the code's page gave way.
  ASSERT_TRUE(waitForLine(QStringLiteral("connect (\\d+) (\\d+)"))) << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("signed-in writer@example.com"))) << describe();
  EXPECT_EQ(server->count("v1/auth/complete"), 1);
  // The conflict stands until the user reviews it.
  ASSERT_TRUE(waitForLine(QStringLiteral("status: 1 edit to review"))) << describe();
  // Both devices, this one marked.
  ASSERT_TRUE(waitForLine(QStringLiteral("devices 2 1"))) << describe();
  ASSERT_TRUE(waitForLine(QStringLiteral("review (\\d+) (\\d+)"))) << describe();
  keepScreenshot(QStringLiteral("account-signed-in.png"));

  // The conflict, both versions side by side; Escape decides later.
  ASSERT_TRUE(clickOn(QStringLiteral("review"))) << describe();
  ASSERT_TRUE(waitForLine(QStringLiteral("sheet 2"))) << describe();
  ASSERT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--name"), QStringLiteral("^Review writing$"), QStringLiteral("windowfocus"),
                       QStringLiteral("--sync")}));
  ASSERT_TRUE(sheetDrawn()) << "the sheet was not drawn";
  keepScreenshot(QStringLiteral("review-sheet.png"));
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
  ASSERT_TRUE(waitForLine(QStringLiteral("sheet closed"))) << describe();
  ASSERT_TRUE(focusProgramWindow());

  // Once connected, the library's rows reached the service, the passage
  // under review among them.
  QElapsedTimer uploading;
  uploading.start();
  while (!server->rows().contains(SyncProjection::blockKey(kReviewedBlock)) && uploading.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(server->rows().contains(SyncProjection::blockKey(kReviewedBlock)));

  quit();
}

// A desktop where no keyring runs (no session bus, so no Secret Service):
// the library was connected, and the saved connection and the model key
// can't be read. Both pages say so in this desktop's words, with no status
// number and no "Keychain", and offer nothing to unlock.
TEST_F(SyncAccountProgram, WithNoKeyringRunningTheAccountAndAiPagesSaySoAndOfferNoUnlock) {
  launch(true);
  ASSERT_TRUE(waitForLine(QStringLiteral("opened"))) << describe();
  ASSERT_TRUE(focusProgramWindow()) << "the window did not show";
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
  ASSERT_TRUE(clickOn(QStringLiteral("tab-account"))) << describe();
  const QString noConnection = velmora::describe(SyncUIError::keyringUnavailable);
  ASSERT_TRUE(waitForLine(QStringLiteral("account-issue ") + QRegularExpression::escape(noConnection))) << describe();
  ASSERT_TRUE(waitForLine(QStringLiteral("status: Reconnect this computer"))) << describe();
  EXPECT_TRUE(waitForLine(QStringLiteral("unlock-connection hidden"))) << describe();
  EXPECT_FALSE(said().contains(QStringLiteral("unlock-connection shown")));
  keepScreenshot(QStringLiteral("no-keyring-account.png"));

  ASSERT_TRUE(clickOn(QStringLiteral("tab-ai"))) << describe();
  const QString noKey = QStringLiteral(
      "No keyring is running on this computer, so Velmora can’t read or keep your API key. Start your desktop’s "
      "keyring, such as GNOME Keyring or KWallet, then open Velmora again.");
  ASSERT_TRUE(waitForLine(QStringLiteral("ai-issue ") + QRegularExpression::escape(noKey))) << describe();
  EXPECT_TRUE(waitForLine(QStringLiteral("unlock-key hidden"))) << describe();
  EXPECT_FALSE(said().contains(QStringLiteral("unlock-key shown")));
  keepScreenshot(QStringLiteral("no-keyring-ai.png"));
  for (const QString& line : said().split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("ai-issue")) || line.startsWith(QStringLiteral("account-issue"))) {
      EXPECT_FALSE(line.contains(QStringLiteral("Keychain"))) << line.toStdString();
      EXPECT_FALSE(QRegularExpression(QStringLiteral("\\(-?\\d+\\)")).match(line).hasMatch()) << line.toStdString();
    }

  quit();
}

// Signing in where no keyring runs: the service registers this computer,
// the connection can't be kept, and the registration is signed out again
// rather than left in the account as a device nobody can use.
TEST_F(SyncAccountProgram, WithNoKeyringASignInLeavesNoDeviceOnTheService) {
  launch(true);
  ASSERT_TRUE(waitForLine(QStringLiteral("opened"))) << describe();
  ASSERT_TRUE(focusProgramWindow()) << "the window did not show";
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
  ASSERT_TRUE(clickOn(QStringLiteral("tab-account"))) << describe();
  ASSERT_TRUE(clickOn(QStringLiteral("use-email"))) << describe();
  ASSERT_TRUE(clickOn(QStringLiteral("email"))) << describe();
  ASSERT_TRUE(type(QStringLiteral("writer@example.com")));
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(clickOn(QStringLiteral("code"))) << describe();
  ASSERT_TRUE(type(server->emailCode()));
  ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_TRUE(clickOn(QStringLiteral("connect"))) << describe();

  const auto registered = [&] {
    return std::ranges::any_of(server->devices(), [](const auto& device) { return device.id == kSignInDevice; });
  };
  program->waitUntil(
      [&] { return server->count("v1/auth/complete") > 0 && server->count("v1/devices/") > 0 && !registered(); },
      testing::slowed(30000));
  EXPECT_EQ(server->count("v1/auth/complete"), 1);
  EXPECT_FALSE(registered()) << "the device the sign-in registered is signed out again";
  ASSERT_EQ(server->devices().size(), 1u);
  EXPECT_EQ(server->devices()[0].name, QStringLiteral("Laptop"));
  keepScreenshot(QStringLiteral("no-keyring-sign-in.png"));

  quit();
}

} // namespace
} // namespace velmora

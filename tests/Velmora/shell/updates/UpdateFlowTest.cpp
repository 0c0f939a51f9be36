// The updater against a feed server on 127.0.0.1 started by the test: a
// newer version is offered, none found is "current", an accepted update is
// downloaded, verified and staged (ready), a restart installs it into the
// program folder and starts the new program, and every bad feed or archive
// ends in the failure path with nothing staged. The standard interface is
// the real one; the test presses its buttons.
#include "UpdateTestSupport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/shell/updates/AppUpdateControls.h"
#include "Velmora/shell/updates/AppUpdates.h"
#include "Velmora/shell/updates/StandardUpdateInterface.h"
#include "Velmora/store/Preferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Kind = AppUpdatePhase::Kind;

// Turns the event loop in short slices until the condition holds or the time is up. The test's
// feed server answers from this same thread, so a plain sleep would stall both sides. The
// condition is read once more after the loop, so a result that came in the last slice still
// counts; false means it did not come in time.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Each test starts with its own temporary folder, server, key pair and installed "old program".
// The usual order is to serve a feed, call make, start a check, then press buttons and wait for
// phases.
class UpdateFlow : public ::testing::Test {
protected:
  void SetUp() override {
    testing::ensureApplication();
    // Made once the application exists: its sockets need the event loop.
    serverHolder = std::make_unique<testing::FeedServer>();
    ASSERT_TRUE(folder.isValid());
    program = folder.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    // This content marks the installed program: a test sees from it whether the file was left
    // alone or replaced by "new program".
    QFile old(program + QStringLiteral("/velmora"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old program");
    preferences = std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.ini")));
  }
  // The updater goes first because its callbacks capture this fixture, while `log`, `terminations`
  // and `relaunched` are declared after `updates` and would otherwise be destroyed before it.
  void TearDown() override { updates.reset(); }

  // Builds and starts an updater for installed version 1.0, replacing any earlier one. The feed
  // address is taken from the running server, since its port is known only at run time, and the
  // public key is the partner of the key that signs the archives.
  AppUpdates& make(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    AppUpdatesEnvironment environment;
    environment.checker.info = {{QString::fromLatin1(kFeedKey), server().url(QStringLiteral("/feed.json")).toString()},
                                {QString::fromLatin1(kPublicKeyKey), key.publicKeyBase64()},
                                {QString::fromLatin1(kVersionKey), QStringLiteral("1.0")}};
    environment.checker.allowsLocalFeed = true;
    environment.checker.cacheFolder = folder.filePath(QStringLiteral("cache"));
    environment.checker.programFolder = program;
    environment.checker.programPath = program + QStringLiteral("/velmora");
    environment.checker.preferences = preferences.get();
    environment.checker.clock = &clock;
    // The default of 30 s is longer than the 20 s of waitFor, so a silent transfer does not time
    // out during a single wait. The timeout test passes 300 ms instead.
    environment.checker.transferTimeout = timeout;
    // No daily check during a test.
    environment.checker.firstAutomaticCheck = std::chrono::hours(1);
    updates = AppUpdates::make(environment);
    EXPECT_NE(updates, nullptr);
    updates->setLog([this](const QString& line) { log << line; });
    // Quitting and starting a program are replaced by records, so the test process keeps running
    // and can check how often and with which path they were asked for. They are set before start,
    // so they are in place from the first check.
    updates->updater().requestTermination = [this] { ++terminations; };
    updates->updater().relaunch = [this](const QString& path) {
      relaunched << path;
      return true;
    };
    updates->start();
    EXPECT_TRUE(updates->started());
    return *updates;
  }

  // Serves version 2.0 of the program, signed (or tampered with after signing).
  void serveRelease(bool tampered = false, qint64 declaredExtra = 0) {
    // The archive carries two files: one that replaces an installed file and one in a folder the
    // installed program does not have yet.
    QByteArray archive = testing::makeZip(
        folder.filePath(QStringLiteral("release.zip")),
        {{QStringLiteral("velmora"), "new program", true}, {QStringLiteral("lib/part.so"), "new part"}});
    // Signed before the tampering, so the signature belongs to the untouched bytes.
    const QByteArray signature = key.sign(archive);
    // Flips a single bit in the middle byte. The length stays the same, so the length in the feed
    // still matches and the signature is what no longer fits.
    if (tampered) archive[archive.size() / 2] = static_cast<char>(archive[archive.size() / 2] ^ 0x20);
    server().serve(QStringLiteral("/Velmora-2.0.zip"), {archive});
    // `declaredExtra` shifts only the length written in the feed, not the archive: -100 makes the
    // feed promise 100 bytes fewer than the server sends.
    server().serve(QStringLiteral("/feed.json"),
                   {testing::feedFor(QStringLiteral("2.0"), server().url(QStringLiteral("/Velmora-2.0.zip")),
                                     archive.size() + declaredExtra, signature)});
  }

  StandardUpdateInterface& dialogs() { return *updates->standardInterface(); }
  // Waits for the button, as dialogues appear only while the event loop turns. An ASSERT returns
  // from the function it stands in, so this helper must return void, and a failure here ends the
  // helper and not the test that called it.
  void press(const QString& title) {
    ASSERT_TRUE(waitFor([&] { return dialogs().button(title) != nullptr; })) << title.toStdString();
    dialogs().button(title)->click();
  }
  // Waits for the phase instead of comparing once. It samples between turns of the event loop, so
  // it suits phases that last, not ones that may pass within one turn.
  bool phaseIs(Kind kind) {
    return waitFor([&] { return updates->phase().kind == kind; });
  }
  QString stagedFolder() const { return updates->updater().stagingFolder(QStringLiteral("2.0")); }
  // A file that can't be opened reads as empty, so a missing file fails the comparison with its
  // expected content.
  QByteArray programFile(const QString& name) const {
    QFile file(program + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // What the failing paths have in common: the user sees one general sentence, the cause goes to
  // the log, and neither the staging folder nor the program is touched. It expects exactly one log
  // line, so a test that fails several times must clear the log in between.
  void expectFailure() {
    ASSERT_TRUE(phaseIs(Kind::failed));
    EXPECT_EQ(updates->issue(), QStringLiteral("Couldn’t finish the update. Try again when you’re ready."));
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Velmora update failed: ")));
    EXPECT_FALSE(QFileInfo::exists(stagedFolder()));
    EXPECT_EQ(programFile(QStringLiteral("velmora")), "old program");
    EXPECT_TRUE(updates->canCheck()) << "a new check may start";
    EXPECT_FALSE(updateButtonLook(updates->phase()).has_value()) << "no toolbar button in failed";
  }

  // Declared first and so destroyed last: the folder is removed only after the members that were
  // given paths inside it.
  QTemporaryDir folder;
  QString program;
  std::unique_ptr<Preferences> preferences;
  ManualClock clock{Timestamp{800000000}};
  std::unique_ptr<testing::FeedServer> serverHolder;
  testing::FeedServer& server() { return *serverHolder; }
  testing::SigningKey key;
  std::unique_ptr<AppUpdates> updates;
  QStringList log;
  int terminations = 0;
  QStringList relaunched;
};

// The feed names the installed version, 1.0. Its archive address is not served and its signature
// is only filler; neither matters, because nothing is offered and so nothing is downloaded.
TEST_F(UpdateFlow, NoNewerVersionIsCurrent) {
  server().serve(
      QStringLiteral("/feed.json"),
      {testing::feedFor(QStringLiteral("1.0"), server().url(QStringLiteral("/x.zip")), 10, QByteArray(64, 's'))});
  AppUpdates& u = make();
  u.checkForUpdates();
  // Checked without waiting: the server can't answer before the event loop turns, so the phase is
  // still the one the call itself set.
  EXPECT_EQ(u.phase().kind, Kind::checking);
  EXPECT_FALSE(updateButtonLook(u.phase()).has_value()) << "no toolbar button while checking";
  ASSERT_TRUE(phaseIs(Kind::current));
  EXPECT_EQ(u.issue(), std::nullopt);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(u.lastChecked().has_value());
  EXPECT_EQ(updateSettingsStatus(u.phase(), u.issue(), u.lastChecked()), QStringLiteral("You’re up to date."));
  EXPECT_TRUE(waitFor([&] { return u.systemCanCheck(); }));
  press(QStringLiteral("OK"));
}

TEST_F(UpdateFlow, AnAcceptedUpdateIsDownloadedVerifiedStagedAndInstalledAtRestart) {
  serveRelease();
  AppUpdates& u = make();
  u.checkForUpdates();
  ASSERT_TRUE(phaseIs(Kind::available));
  EXPECT_EQ(u.phase().version, QStringLiteral("2.0"));
  EXPECT_EQ(updateButtonLook(u.phase())->title, QStringLiteral("Update available"));
  // The two questions differ while the offer is open: canCheck says yes, systemCanCheck says no.
  // The next test waits for the second to turn true after its dialogue is dismissed.
  EXPECT_TRUE(u.canCheck());
  EXPECT_FALSE(u.systemCanCheck());

  press(QStringLiteral("Install Update"));
  ASSERT_TRUE(phaseIs(Kind::ready));
  EXPECT_EQ(server().requests(QStringLiteral("/Velmora-2.0.zip")), 1);
  // makeZip stores the mode 0755 for this entry, so this checks that unpacking keeps the
  // executable bit.
  EXPECT_TRUE(QFileInfo(stagedFolder() + QStringLiteral("/velmora")).isExecutable());
  EXPECT_EQ(updateButtonLook(u.phase())->title, QStringLiteral("Restart to update"));

  // The toolbar's restart: installing, and the application is asked to quit.
  u.activateReminder();
  EXPECT_EQ(u.phase().kind, Kind::installing);
  EXPECT_EQ(terminations, 1);
  // The quit was cancelled (a save failed): ready again, and the restart
  // asks once more.
  u.driver().restoreReadyAfterCancelledTermination();
  EXPECT_EQ(u.phase().kind, Kind::ready);
  u.activateReminder();
  EXPECT_EQ(u.phase().kind, Kind::installing);
  EXPECT_EQ(terminations, 2);

  // The application ends: the staged files replace the program's.
  ASSERT_TRUE(u.updater().installPending());
  // The test calls this itself, as requestTermination only counts here and no application really
  // ends.
  ASSERT_TRUE(u.updater().installOnTermination().has_value());
  EXPECT_EQ(programFile(QStringLiteral("velmora")), "new program");
  EXPECT_EQ(programFile(QStringLiteral("lib/part.so")), "new part");
  // The path started is that of the installed program, not of the staged copy.
  EXPECT_EQ(relaunched, QStringList{program + QStringLiteral("/velmora")});
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(UpdateFlow, AnUpdateStagedEarlierIsOfferedReadyToInstall) {
  serveRelease();
  AppUpdates& u = make();
  u.checkForUpdates();
  press(QStringLiteral("Install Update"));
  ASSERT_TRUE(phaseIs(Kind::ready));
  // Puts the restart off without discarding what was staged; the second half of the test depends
  // on that.
  press(QStringLiteral("Later"));
  ASSERT_TRUE(waitFor([&] { return u.systemCanCheck(); }));
  EXPECT_EQ(u.phase().kind, Kind::ready) << "the staged update stays ready";

  // The next check finds it staged (stage 2).
  u.checkForUpdates();
  ASSERT_TRUE(waitFor([&] { return dialogs().button(QStringLiteral("Install and Relaunch")) != nullptr; }));
  EXPECT_EQ(u.phase().kind, Kind::ready);
  // The count is still the one from the first download, so the second offer was made from the
  // staged files.
  EXPECT_EQ(server().requests(QStringLiteral("/Velmora-2.0.zip")), 1) << "not downloaded again";
  press(QStringLiteral("Install and Relaunch"));
  EXPECT_EQ(u.phase().kind, Kind::installing);
  EXPECT_EQ(terminations, 1);
}

// Only one bit differs from what was signed, so the download itself completes and the failure
// comes from verifying it.
TEST_F(UpdateFlow, ATamperedArchiveFailsWithTheSentenceAndNothingIsStaged) {
  serveRelease(true);
  AppUpdates& u = make();
  u.checkForUpdates();
  press(QStringLiteral("Install Update"));
  expectFailure();
  // The exact log line tells this cause from others, such as a wrong length, which show the user
  // the same sentence.
  EXPECT_EQ(log[0], QStringLiteral("Velmora update failed: The update archive’s signature is not valid."));
  EXPECT_EQ(updateSettingsStatus(u.phase(), u.issue(), u.lastChecked()),
            QStringLiteral("Couldn’t finish the update. Try again when you’re ready."));
}

TEST_F(UpdateFlow, AnArchiveLongerThanTheFeedSaidFails) {
  // The archive is untouched and its signature fits; the feed merely declares 100 bytes too few.
  serveRelease(false, -100);
  make().checkForUpdates();
  press(QStringLiteral("Install Update"));
  expectFailure();
}

// Each case must fail at the feed itself, before an update is offered.
TEST_F(UpdateFlow, BadFeedsFailWithoutOffering) {
  struct Case {
    const char* name;
    testing::FeedServer::Response response;
  };
  // Each case breaks one thing. The file archive has all its fields and differs in the scheme of
  // its address, and the oversized feed is 10 bytes longer than kMaximumFeedBytes.
  const std::vector<Case> cases = {
      {"not JSON", {QByteArray("<html>not a feed</html>")}},
      {"missing fields", {QByteArray(R"({"version":"2.0"})")}},
      {"a file archive",
       {testing::feedFor(QStringLiteral("2.0"), QUrl(QStringLiteral("file:///etc/passwd")), 10, QByteArray(64, 's'))}},
      {"over 1 MiB", {QByteArray(kMaximumFeedBytes + 10, ' ')}},
      {"a server error", {QByteArray(), 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, and expectFailure wants exactly one line in the log.
    log.clear();
    server().serve(QStringLiteral("/feed.json"), c.response);
    AppUpdates& u = make();
    u.checkForUpdates();
    expectFailure();
    // Needs no waiting, as expectFailure has already waited for the final phase.
    EXPECT_FALSE(dialogs().button(QStringLiteral("Install Update")));
    updates.reset();
  }
}

TEST_F(UpdateFlow, ASilentServerTimesOut) {
  // The server takes the request but never replies, so only the updater's own 300 ms limit can end
  // the check, well within the 20 s that phaseIs waits.
  server().serve(QStringLiteral("/feed.json"), {QByteArray(), 200, true});
  AppUpdates& u = make(std::chrono::milliseconds(300));
  u.checkForUpdates();
  expectFailure();
  EXPECT_EQ(log[0], QStringLiteral("Velmora update failed: The update server didn’t answer in time."));
}

TEST_F(UpdateFlow, CancellingTheDownloadIsIdleWithNoIssue) {
  serveRelease();
  // The archive never comes.
  server().serve(QStringLiteral("/Velmora-2.0.zip"), {QByteArray(), 200, true});
  AppUpdates& u = make();
  u.checkForUpdates();
  press(QStringLiteral("Install Update"));
  ASSERT_TRUE(phaseIs(Kind::downloading));
  EXPECT_EQ(updateButtonLook(u.phase())->help, QStringLiteral("Show update progress"));
  press(QStringLiteral("Cancel"));
  ASSERT_TRUE(phaseIs(Kind::idle));
  EXPECT_EQ(u.issue(), std::nullopt);
  EXPECT_TRUE(log.isEmpty()) << "a cancellation is no failure";
  EXPECT_TRUE(waitFor([&] { return u.systemCanCheck(); }));
}

TEST_F(UpdateFlow, TheToolbarButtonShowsOnlyWhileAnUpdateIsOfferedOrUnderWay) {
  serveRelease();
  AppUpdates& u = make();
  // Local to the test body, so it is gone before TearDown drops the updater its button works with.
  QWidget toolbar;
  auto& button = *new AppUpdateButton(u, true, Appearance::light, &toolbar);
  // A child widget counts as visible only when its parents are shown, so without this every
  // isVisible below would be false.
  toolbar.show();
  EXPECT_FALSE(button.isVisible()) << "idle";
  u.checkForUpdates();
  EXPECT_FALSE(button.isVisible()) << "checking";
  ASSERT_TRUE(phaseIs(Kind::available));
  EXPECT_TRUE(button.isVisible());
  EXPECT_TRUE(button.button()->isEnabled());
  EXPECT_EQ(button.button()->text(), QStringLiteral("Update available"));
  EXPECT_EQ(button.button()->toolTip(), QStringLiteral("Velmora 2.0 is available. View the update and what’s new."));
  EXPECT_EQ(button.button()->height(), 32) << "compact";
  // The phase is still available, so this shows that the button also needs to be present, whatever
  // the phase.
  button.setPresent(false);
  EXPECT_FALSE(button.isVisible()) << "the sidebar shows";
}

} // namespace
} // namespace velmora

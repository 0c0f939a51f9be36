// The program's user driver and the updates object around the updater: the
// phases they report, one-shot answers, the ready state after a cancelled
// quit, and the rules of canCheck, activateReminder and the failure path.
#include "RecordingDriver.h"
#include "UpdateTestSupport.h"

#include "Velmora/shell/updates/AppUpdates.h"
#include "Velmora/shell/updates/UpdateUserDriver.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Kind = AppUpdatePhase::Kind;

// The driver under test sits between the test, which calls it as the updater would, and inner,
// which receives what it forwards. phases collects the kinds it reports, so a test can compare
// both sides.
class Driver : public ::testing::Test {
protected:
  void SetUp() override {
    testing::ensureApplication();
    // Only the kind is kept; the version of an available phase is not compared in these tests.
    driver.didChangePhase = [this](AppUpdatePhase phase) { phases.push_back(phase.kind); };
  }
  testing::RecordingDriver inner;
  // Declared after inner because it is constructed with a reference to it.
  UpdateUserDriver driver{inner};
  std::vector<Kind> phases;
  int offersForwarded = 0;
};

// Feeds one callback after another through the driver without an updater, then compares the
// reported phases and the forwarded calls.
TEST_F(Driver, ReportsEachPhaseBeforeForwarding) {
  inner.onFound = [this](const UpdateOffer&) { ++offersForwarded; };
  driver.showUserInitiatedUpdateCheck([] {});
  driver.showUpdateFound(UpdateOffer{QStringLiteral("2.0")}, [](UpdateChoice) {});
  // Only "checking" is there so far: the offer went to inner but added no phase. In AppUpdates,
  // willHandleShowingUpdate sets it.
  EXPECT_EQ(phases.size(), 1u) << "an offer's phase is the standard interface delegate's";
  driver.showDownloadInitiated([] {});
  driver.showExtractionStarted();
  driver.showUpdateNotFound({}, [] {});
  driver.showUpdaterError({}, [] {});
  // Five phases stand against six calls below, the difference being "found 2.0".
  EXPECT_EQ(phases,
            (std::vector<Kind>{Kind::checking, Kind::downloading, Kind::preparing, Kind::current, Kind::failed}));
  EXPECT_EQ(inner.calls, (QStringList{"checking", "found 2.0", "download", "extracting", "not found", "error"}));
  EXPECT_EQ(offersForwarded, 1);
}

// The driver hands inner a reply that shares its state with installPreparedUpdate(). Whichever is
// used first reaches the updater's reply, and the other then does nothing.
TEST_F(Driver, TheProgramsInstallAndTheDialogsAnswerShareOneAnswer) {
  std::vector<UpdateChoice> answers;
  driver.showReadyToInstallAndRelaunch([&](UpdateChoice choice) { answers.push_back(choice); });
  EXPECT_EQ(phases.back(), Kind::ready);
  ASSERT_TRUE(driver.hasInstallPreparedUpdate());
  EXPECT_TRUE(driver.installPreparedUpdate());
  // inner.ready is what the driver forwarded. The answer was already spent on install, so the
  // dismiss is dropped and answers holds one entry.
  inner.ready(UpdateChoice::dismiss); // the dialog, too late
  EXPECT_EQ(answers, std::vector<UpdateChoice>{UpdateChoice::install});
  EXPECT_FALSE(driver.hasInstallPreparedUpdate());

  // The other way round.
  answers.clear();
  driver.showReadyToInstallAndRelaunch([&](UpdateChoice choice) { answers.push_back(choice); });
  inner.ready(UpdateChoice::dismiss);
  EXPECT_FALSE(driver.installPreparedUpdate());
  EXPECT_EQ(answers, std::vector<UpdateChoice>{UpdateChoice::dismiss});

  // A dismissal in between voids the answer.
  answers.clear();
  driver.showReadyToInstallAndRelaunch([&](UpdateChoice choice) { answers.push_back(choice); });
  // A copy is taken before the dismissal, as a dialog still open would hold one; calling it
  // afterwards must not reach the updater.
  UpdateReply stale = inner.ready;
  driver.dismissUpdateInstallation();
  stale(UpdateChoice::install);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(driver.hasInstallPreparedUpdate());
}

// Walks through two cancelled quits. The retry action outlives each use, but it acts only after
// restoreReadyAfterCancelledTermination() has made the driver ready again.
TEST_F(Driver, ACancelledQuitIsReadyAgainAndCanBeRetriedMoreThanOnce) {
  int quits = 0;
  driver.showReadyToInstallAndRelaunch([](UpdateChoice) {});
  driver.showInstallingUpdate(false, [&] { ++quits; });
  EXPECT_EQ(phases.back(), Kind::installing);
  EXPECT_TRUE(driver.hasRetryTermination());
  // The driver wraps the retry before passing it on, so quits stays 0 here although the action
  // exists.
  inner.retryInstall(); // the inner driver's retry: nothing until restored
  EXPECT_EQ(quits, 0);

  driver.restoreReadyAfterCancelledTermination();
  EXPECT_EQ(phases.back(), Kind::ready);
  // After the restore there is no install reply in play; installPreparedUpdate() runs the kept
  // retry instead, which raises quits to 1 and sets the phase back to installing.
  ASSERT_TRUE(driver.installPreparedUpdate());
  EXPECT_EQ(phases.back(), Kind::installing);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(driver.hasRetryTermination()) << "kept for a further retry";

  driver.restoreReadyAfterCancelledTermination();
  inner.retryInstall(); // now the inner retry acts
  EXPECT_EQ(quits, 2);
  EXPECT_EQ(phases.back(), Kind::installing);
}

// With true for terminated the driver keeps no retry, so the restore has nothing to go back to and
// the phase stays installing.
TEST_F(Driver, InstallingAfterTheApplicationQuitCannotBeRestored) {
  driver.showInstallingUpdate(true, [] { FAIL() << "no retry after the application quit"; });
  EXPECT_FALSE(driver.hasRetryTermination());
  driver.restoreReadyAfterCancelledTermination();
  EXPECT_EQ(phases.back(), Kind::installing);
  EXPECT_FALSE(driver.hasInstallPreparedUpdate());
}

// The driver asks canShowUpdateInFocus() before forwarding. The second inner driver answers false
// and so records nothing.
TEST_F(Driver, BringingForwardNeedsAnInnerDriverThatCan) {
  driver.showUpdateInFocus();
  EXPECT_EQ(inner.calls, QStringList{"focus"});
  testing::RecordingDriver mute(false);
  UpdateUserDriver quiet(mute);
  quiet.showUpdateInFocus();
  EXPECT_TRUE(mute.calls.isEmpty());
}

// ---- AppUpdates ----

class Updates : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so no test works with a folder that
  // wasn't made.
  void SetUp() override {
    testing::ensureApplication();
    ASSERT_TRUE(folder.isValid());
  }
  // Returns null when the settings are invalid. An empty info means the valid settings, so a test
  // of missing entries must leave at least one in the map. The result points at clock and inner
  // and logs into log; it is a local of the test body, so it is gone before these members are.
  std::unique_ptr<AppUpdates> make(QVariantMap info = {}) {
    if (info.isEmpty()) info = validInfo();
    AppUpdatesEnvironment environment;
    environment.checker.info = info;
    environment.checker.cacheFolder = folder.filePath(QStringLiteral("cache"));
    environment.checker.clock = &clock;
    std::unique_ptr<AppUpdates> updates = AppUpdates::make(environment, &inner);
    if (updates) updates->setLog([this](const QString& line) { log << line; });
    return updates;
  }
  QVariantMap validInfo() const {
    // A local port nobody listens on: a check fails at once, with no name
    // to look up.
    return {{QString::fromLatin1(kFeedKey), QStringLiteral("https://127.0.0.1:9/feed.json")},
            {QString::fromLatin1(kPublicKeyKey), key.publicKeyBase64()},
            {QString::fromLatin1(kVersionKey), QStringLiteral("1.0")}};
  }

  QTemporaryDir folder;
  ManualClock clock{Timestamp{800000000}};
  testing::SigningKey key;
  testing::RecordingDriver inner;
  QStringList log;
};

// The two entries left after each removal reach AppUpdates::make as they are. A missing public key
// is fatal, while a missing version only leaves the installed version empty.
TEST_F(Updates, InvalidSettingsMakeNoUpdatesAndAMissingVersionIsEmpty) {
  QVariantMap info = validInfo();
  info.remove(QString::fromLatin1(kPublicKeyKey));
  EXPECT_EQ(make(info), nullptr);
  info = validInfo();
  info.remove(QString::fromLatin1(kVersionKey));
  std::unique_ptr<AppUpdates> updates = make(info);
  ASSERT_NE(updates, nullptr);
  EXPECT_EQ(updates->installedVersion(), QString());
  EXPECT_EQ(updates->phase().kind, Kind::idle);
  EXPECT_TRUE(updates->automaticChecks());
}

// canCheck() needs a start first. After that it is true when the updater can check, or when the
// phase has an update to show.
TEST_F(Updates, StartsOnceAndCanCheckFollowsThePhaseOnlyOnceStarted) {
  std::unique_ptr<AppUpdates> updates = make();
  EXPECT_FALSE(updates->canCheck());
  updates->start();
  // A second start must do no harm: the object stays started and able to check.
  updates->start();
  EXPECT_TRUE(updates->started());
  EXPECT_TRUE(updates->systemCanCheck());
  EXPECT_TRUE(updates->canCheck());

  // While the updater can't start a check, an update under way can still be
  // brought forward.
  struct Row {
    AppUpdatePhase phase;
    bool can;
  };
  updates->checkForUpdates(); // the cycle makes the updater busy
  // Needed for the rows to mean anything: with a free updater canCheck() would be true whatever
  // the phase, and the rows expecting true would pass without testing it.
  ASSERT_FALSE(updates->systemCanCheck());
  const std::vector<Row> rows = {{AppUpdatePhase::available(QStringLiteral("2.0")), true},
                                 {AppUpdatePhase::of(Kind::downloading), true},
                                 {AppUpdatePhase::of(Kind::preparing), true},
                                 {AppUpdatePhase::of(Kind::ready), true},
                                 {AppUpdatePhase::of(Kind::installing), true},
                                 {AppUpdatePhase::of(Kind::idle), false},
                                 {AppUpdatePhase::of(Kind::checking), false},
                                 {AppUpdatePhase::of(Kind::current), false},
                                 {AppUpdatePhase::of(Kind::failed), false}};
  for (const Row& row : rows) {
    // Calls the hook that AppUpdates listens on, so any phase can be set without playing the
    // callbacks that lead to it.
    updates->driver().didChangePhase(row.phase);
    EXPECT_EQ(updates->canCheck(), row.can) << static_cast<int>(row.phase.kind);
  }
}

// Downloading would be enough for canCheck() after a start, as the rows above show; here the
// missing start outweighs it, and activateReminder() asks the inner driver for nothing.
TEST_F(Updates, BeforeAStartNothingCanCheckEvenWhenTheUpdaterCould) {
  std::unique_ptr<AppUpdates> updates = make();
  updates->driver().didChangePhase(AppUpdatePhase::of(Kind::downloading));
  EXPECT_FALSE(updates->canCheck());
  updates->activateReminder();
  EXPECT_TRUE(inner.calls.isEmpty());
}

// make() gives the same path as the cache folder. The object is still made, because the folder is
// only needed by start(), which reports the failure through the phase and the issue.
TEST_F(Updates, AStartThatFailsIsToldAndTheControlsStayOff) {
  // The cache folder can't be made: a file stands where it goes.
  QFile blocker(folder.filePath(QStringLiteral("cache")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  std::unique_ptr<AppUpdates> updates = make();
  updates->start();
  EXPECT_FALSE(updates->started());
  EXPECT_EQ(updates->phase().kind, Kind::failed);
  EXPECT_EQ(updates->issue(), QStringLiteral("Updates couldn’t start. The update folder couldn’t be created."));
  EXPECT_FALSE(updates->canCheck());
}

// Calls the delegate methods directly, without a start, and follows the phase from one to the
// next, so the order of the steps matters.
TEST_F(Updates, TheFailurePathAndTheTwoCodesThatAreNoFailure) {
  std::unique_ptr<AppUpdates> updates = make();
  // The error's own message goes to the log only; the issue shown to the person is a general
  // sentence.
  updates->didAbortWithError({UpdaterError::kFailed, QStringLiteral("The update server didn’t answer in time.")});
  EXPECT_EQ(updates->phase().kind, Kind::failed);
  EXPECT_EQ(updates->issue(), QStringLiteral("Couldn’t finish the update. Try again when you’re ready."));
  EXPECT_EQ(log, QStringList{"Velmora update failed: The update server didn’t answer in time."});
  // A cycle ending with an error leaves the phase.
  updates->didFinishUpdateCycle(UpdaterError{UpdaterError::kFailed, {}});
  EXPECT_EQ(updates->phase().kind, Kind::failed);

  // A cancel is the person's own choice: it returns to idle and clears the issue left by the
  // failure above. Finding no update ends in current, just as quietly.
  updates->didAbortWithError({UpdaterError::kCancelled, QStringLiteral("cancelled")});
  EXPECT_EQ(updates->phase().kind, Kind::idle);
  EXPECT_EQ(updates->issue(), std::nullopt);
  updates->didAbortWithError({UpdaterError::kNoUpdate, QStringLiteral("none")});
  EXPECT_EQ(updates->phase().kind, Kind::current);
  EXPECT_EQ(log.size(), 1) << "only a real failure is logged";

  // The delegate's other answers.
  updates->driver().didChangePhase(AppUpdatePhase::of(Kind::checking));
  // Without an error the end of a cycle takes checking back to idle.
  updates->didFinishUpdateCycle(std::nullopt);
  EXPECT_EQ(updates->phase().kind, Kind::idle);
  updates->willHandleShowingUpdate(UpdateOffer{QStringLiteral("2.0"), {}, 0});
  EXPECT_EQ(updates->phase(), AppUpdatePhase::available(QStringLiteral("2.0")));
  // The end of a session drops an offer that was merely available, but the staged one below stays
  // ready, since it can still be installed.
  updates->willFinishUpdateSession();
  EXPECT_EQ(updates->phase().kind, Kind::idle);
  updates->willHandleShowingUpdate(UpdateOffer{QStringLiteral("2.0"), {}, UpdateOffer::kStaged});
  EXPECT_EQ(updates->phase().kind, Kind::ready);
  updates->willFinishUpdateSession();
  EXPECT_EQ(updates->phase().kind, Kind::ready);
  // Cancelling the download is what ends the ready phase here.
  updates->userDidCancelDownload();
  EXPECT_EQ(updates->phase().kind, Kind::idle);
  EXPECT_TRUE(updates->supportsGentleScheduledUpdateReminders());
  EXPECT_FALSE(updates->shouldHandleShowingScheduledUpdate({}));
}

// activateReminder() first tries the prepared install and falls back to a check. The start is
// required, as it does nothing before one.
TEST_F(Updates, TheButtonInstallsAStagedUpdateOrElseChecks) {
  std::unique_ptr<AppUpdates> updates = make();
  updates->start();
  std::vector<UpdateChoice> answers;
  updates->driver().showReadyToInstallAndRelaunch([&](UpdateChoice choice) { answers.push_back(choice); });
  ASSERT_EQ(updates->phase().kind, Kind::ready);
  updates->activateReminder();
  EXPECT_EQ(answers, std::vector<UpdateChoice>{UpdateChoice::install});
  EXPECT_FALSE(inner.calls.contains(QStringLiteral("checking")));

  // Ready without a pending action: a check, which clears the issue.
  updates->didAbortWithError({UpdaterError::kFailed, QStringLiteral("x")});
  // The reply above is used up, so this offer brings the ready phase without an action behind it.
  // The issue from the failure is still set, which lets the last line show that the check clears
  // it.
  updates->willHandleShowingUpdate(UpdateOffer{QStringLiteral("2.0"), {}, UpdateOffer::kStaged});
  ASSERT_TRUE(updates->issue().has_value());
  updates->activateReminder();
  EXPECT_TRUE(inner.calls.contains(QStringLiteral("checking")));
  EXPECT_EQ(updates->issue(), std::nullopt);
}

// The setting is passed through to the updater, and changed is emitted so that controls can
// follow.
TEST_F(Updates, AutomaticChecksFollowTheUpdater) {
  std::unique_ptr<AppUpdates> updates = make();
  int changes = 0;
  QObject::connect(updates.get(), &AppUpdates::changed, updates.get(), [&] { ++changes; });
  updates->setAutomaticChecks(false);
  EXPECT_FALSE(updates->automaticChecks());
  EXPECT_FALSE(updates->updater().automaticallyChecksForUpdates());
  // Asks for at least one signal, so the test doesn't depend on how many are sent.
  EXPECT_GT(changes, 0);
}

} // namespace
} // namespace velmora

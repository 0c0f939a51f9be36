/*
 * Checks how ReminderScheduler brings the requests waiting at the notification client in line with
 * the date chips in the host's collection. A test sets up the fake host and client, calls the
 * scheduler, and turns the event loop until the pass has ended. What happened is then read from
 * the client's added and removals lists, the host's notice and the scheduler's own state. The fake
 * client can hold or fail its adds, which lets a test stop in the middle of a pass or force an
 * issue.
 */
#include "Velmora/dates/ReminderScheduler.h"
#include "tests/Velmora/dates/FakeReminderClient.h"
#include "tests/core/model/ContentLibraryFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The chips in these tests are dated 2000, 2500 or 3000, so they all lie ahead of this fixed
// moment.
const Timestamp kSchedulerNow{1000};

// The test has to turn the event loop itself while it waits. After 5000 ms it gives up, and the
// result tells a finished future from a timeout.
bool waitUntilFinished(const Pending<void>& future) {
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < 5000) QCoreApplication::processEvents();
  return future.isFinished();
}

// The condition is asked once more after the loop, so it must be free of side effects.
template <class Done>
bool settleUntil(Done&& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents();
  return done();
}

// Turns the loop at least once before reading running(), so events queued by the preceding call
// are handled first.
bool settleScheduler(const ReminderScheduler& scheduler) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::processEvents();
  } while (scheduler.running() && timer.elapsed() < 5000);
  return !scheduler.running();
}

// The mark covers position 0 with length 1, which is the mention character in front of the text.
// The chip ID, not the block ID, ends up in the request: chip "one" in block "b1" becomes
// "velmora.reminder.one".
Block reminderBlock(const char* id, const char* chipID, double date) {
  TextMark mark{0, 1};
  mark.dateMention = DateMention{QString::fromLatin1(chipID), Timestamp{date}, true, QStringLiteral("UTC")};
  return Block::make(QString::fromLatin1(id), BlockKind::paragraph, DateMention::character() + QStringLiteral(" call"),
                     {mark});
}

class ReminderSchedulerTest : public ::testing::Test {
protected:
  FakeReminderHost host;
  FakeReminderClient client;
  // Declared after the host and client it is given, so it is built after them and destroyed before
  // them.
  ReminderScheduler scheduler{host, client, [] { return kSchedulerNow; }};

  // The client's list keeps growing from pass to pass until a test clears it, so these IDs may
  // come from several passes.
  QStringList addedIDs() const {
    QStringList ids;
    for (const ReminderRequest& r : client.added) ids.push_back(r.identifier);
    return ids;
  }
};

TEST_F(ReminderSchedulerTest, AddsWhatIsMissingRemovesWhatWentAndKeepsForeignRequests) {
  addListedThought(host.collection, 'A', {reminderBlock("b1", "one", 2000), reminderBlock("b2", "two", 3000)});
  // Two requests without a matching chip: the first lacks the "velmora.reminder." prefix and must
  // survive, the second has it and must go.
  client.waiting.push_back(
      {QStringLiteral("other.app.1"), QStringLiteral("t"), QStringLiteral("b"), std::nullopt, {}, 5});
  client.waiting.push_back(
      {QStringLiteral("velmora.reminder.gone"), QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("b9"), {}, 5});
  scheduler.synchronize(false);
  ASSERT_TRUE(settleScheduler(scheduler));
  EXPECT_EQ(addedIDs(), (QStringList{QStringLiteral("velmora.reminder.one"), QStringLiteral("velmora.reminder.two")}));
  ASSERT_EQ(client.removals.size(), 1u);
  EXPECT_EQ(client.removals[0], QStringList{QStringLiteral("velmora.reminder.gone")});
  EXPECT_EQ(client.added[0].title, QStringLiteral("A"));
  EXPECT_EQ(client.added[0].blockID, QStringLiteral("b1"));
  // The request carries its moment in whole Unix seconds, so the chip's 2000 is converted before
  // comparing.
  EXPECT_EQ(client.added[0].triggerSeconds, std::int64_t(Timestamp{2000}.unixSeconds()));
  EXPECT_EQ(scheduler.scheduledWritingRevision(), 1);

  // Nothing changed: nothing added again; the foreign request stays.
  client.added.clear();
  // A new revision over the same chips. The pass still runs and notes an empty removal list, which
  // is why the size of removals can serve as a count of passes further on.
  host.revision = 2;
  scheduler.synchronize(false);
  ASSERT_TRUE(settleScheduler(scheduler));
  EXPECT_TRUE(client.added.empty());
  EXPECT_EQ(client.removals.back(), QStringList());
  EXPECT_EQ(client.waiting.front().identifier, QStringLiteral("other.app.1"));

  // A moved time, or a waiting request without "blockID", is added again.
  host.collection.blocks.set(QStringLiteral("b1"), reminderBlock("b1", "one", 2500));
  // Chip "one" moved from 2000 to 2500 and another request lost its block, which makes two to add.
  // The revision is still 2, so a pass asked for with false runs even when the revision is already
  // scheduled.
  client.waiting.back().blockID.reset();
  scheduler.synchronize(false);
  ASSERT_TRUE(settleScheduler(scheduler));
  EXPECT_EQ(addedIDs().size(), 2);

  // Writing unchanged since the last complete pass: no pass at all.
  const std::size_t passes = client.removals.size();
  // With true, the revision recorded by the last complete pass is compared with the host's. Both
  // are 2, so the pass is skipped.
  scheduler.synchronize(true);
  ASSERT_TRUE(settleScheduler(scheduler));
  EXPECT_EQ(client.removals.size(), passes);
}

TEST_F(ReminderSchedulerTest, ARequestDuringAPassStopsItAndManyRequestsMakeOneMorePass) {
  addListedThought(host.collection, 'A', {reminderBlock("b1", "one", 2000), reminderBlock("b2", "two", 3000)});
  client.holdAdds = true;
  scheduler.synchronize(false);
  const auto waitForHeldAdd = [&] {
    QElapsedTimer timer;
    timer.start();
    while (client.heldCount() == 0 && timer.elapsed() < 5000) QCoreApplication::processEvents();
    return client.heldCount() == 1;
  };
  ASSERT_TRUE(waitForHeldAdd());
  host.revision = 5;
  // These calls arrive while the first pass waits on its held add. They must fold into one further
  // pass, so removals ends at 2 and not at 11.
  for (int i = 0; i < 10; ++i) scheduler.synchronize(false);
  client.completeAdds();
  // The stopped pass left the revision alone; the one more pass adds "two"
  // and finds "one" unchanged.
  ASSERT_TRUE(waitForHeldAdd());
  EXPECT_EQ(scheduler.scheduledWritingRevision(), std::nullopt);
  EXPECT_EQ(client.removals.size(), 2u);
  client.completeAdds();
  ASSERT_TRUE(settleScheduler(scheduler));
  EXPECT_EQ(client.removals.size(), 2u);
  // "one" is listed once although two passes met its chip, because the second found it already
  // waiting.
  EXPECT_EQ(addedIDs(), (QStringList{QStringLiteral("velmora.reminder.one"), QStringLiteral("velmora.reminder.two")}));
  EXPECT_EQ(scheduler.scheduledWritingRevision(), 5);
}

// Quitting holds the scheduler: the pass under way stops at its next step
// (so waiting for idle ends), none starts while held, and release() runs
// what was asked meanwhile (a cancelled quit).
TEST_F(ReminderSchedulerTest, AHeldSchedulerStopsItsPassAndReleaseRunsItAgain) {
  addListedThought(host.collection, 'A', {reminderBlock("b1", "one", 2000), reminderBlock("b2", "two", 3000)});
  client.holdAdds = true;
  scheduler.synchronize(false);
  ASSERT_TRUE(settleUntil([&] { return client.heldCount() == 1; }));
  scheduler.hold();
  // Taken while the add is still held, so the future is pending and has to be finished by the pass
  // stopping.
  const Pending<void> idle = scheduler.whenIdle();
  client.completeAdds();
  ASSERT_TRUE(waitUntilFinished(idle));
  EXPECT_EQ(addedIDs(), QStringList{QStringLiteral("velmora.reminder.one")}) << "the pass went on adding";
  EXPECT_EQ(scheduler.scheduledWritingRevision(), std::nullopt);

  const std::size_t passes = client.removals.size();
  host.revision = 3;
  scheduler.synchronize(false);
  // One turn of the loop gives a wrongly started pass the chance to show itself before the checks.
  QCoreApplication::processEvents();
  EXPECT_FALSE(scheduler.running());
  EXPECT_EQ(client.removals.size(), passes) << "a pass started while held";

  // Adds must go through again, or the pass started by release() would hang on its first one and
  // never settle.
  client.holdAdds = false;
  scheduler.release();
  ASSERT_TRUE(settleScheduler(scheduler));
  EXPECT_EQ(addedIDs(), (QStringList{QStringLiteral("velmora.reminder.one"), QStringLiteral("velmora.reminder.two")}));
  EXPECT_EQ(scheduler.scheduledWritingRevision(), 3);
}

TEST_F(ReminderSchedulerTest, FailedAddsAreAnnouncedOnceAndOfferARetry) {
  addListedThought(host.collection, 'A', {reminderBlock("b1", "one", 2000), reminderBlock("b2", "two", 3000)});
  client.failAdds = QStringLiteral("No notification server answered.");
  scheduler.synchronize(false);
  ASSERT_TRUE(settleScheduler(scheduler));
  const QString issue = QStringLiteral("Couldn\u2019t schedule a reminder: No notification server answered.");
  EXPECT_EQ(scheduler.schedulingIssue(), issue);
  EXPECT_EQ(host.shownNotice, issue);
  // The first failure does not end the pass: both chips were tried, yet they share one issue and
  // one notice.
  EXPECT_EQ(client.added.size(), 2u);
  EXPECT_TRUE(scheduler.canRetryReminders());
  EXPECT_EQ(scheduler.retryHelp(),
            QStringLiteral("Try again to schedule your reminders with your desktop\u2019s notification service"));

  // No pass runs between these lines, so the retry state has to be worked out from the host at the
  // moment it is asked.
  host.inRecovery = true;
  EXPECT_FALSE(scheduler.canRetryReminders());
  EXPECT_EQ(scheduler.retryHelp(), ReminderTexts::afterRecovery);
  host.inRecovery = false;

  // The retry succeeds: the issue and the scheduler's notice go.
  client.failAdds.reset();
  // With nothing waiting, both chips count as missing and the retry has real work to do.
  client.waiting.clear();
  Pending<void> retry = scheduler.retryReminders();
  // Read before the loop turns again: the retry is marked as under way by the time the call
  // returns, which also blocks a second one.
  EXPECT_TRUE(scheduler.retryingReminders());
  EXPECT_FALSE(scheduler.canRetryReminders());
  QElapsedTimer timer;
  timer.start();
  while (!retry.isFinished() && timer.elapsed() < 5000) QCoreApplication::processEvents();
  ASSERT_TRUE(retry.isFinished());
  EXPECT_FALSE(scheduler.retryingReminders());
  EXPECT_EQ(scheduler.schedulingIssue(), std::nullopt);
  EXPECT_EQ(host.shownNotice, std::nullopt);
}

TEST_F(ReminderSchedulerTest, DeniedRemovesStaleRequestsAddsNothingAndLeavesOthersNotices) {
  addListedThought(host.collection, 'A', {reminderBlock("b1", "one", 2000)});
  client.status = NotificationAuthorization::denied;
  client.waiting.push_back({QStringLiteral("velmora.reminder.gone"), {}, {}, QStringLiteral("b"), {}, 5});
  // This text is not the scheduler's own, so a pass that clears its notice must leave it standing.
  host.shownNotice = QStringLiteral("Moved to the Trash");
  scheduler.synchronize(false);
  ASSERT_TRUE(settleScheduler(scheduler));
  EXPECT_TRUE(client.added.empty());
  EXPECT_EQ(client.removals.back(), QStringList{QStringLiteral("velmora.reminder.gone")});
  EXPECT_EQ(host.shownNotice, QStringLiteral("Moved to the Trash"));
  // A pass without permission still counts as complete and records the revision.
  EXPECT_EQ(scheduler.scheduledWritingRevision(), 1);
  EXPECT_FALSE(scheduler.canRetryReminders());
  EXPECT_EQ(scheduler.retryHelp(), ReminderTexts::enableFirst);
}

TEST_F(ReminderSchedulerTest, TheSettingsSectionOnScreenTakesTheNoticeAway) {
  addListedThought(host.collection, 'A', {reminderBlock("b1", "one", 2000)});
  client.failAdds = QStringLiteral("x");
  scheduler.synchronize(false);
  ASSERT_TRUE(settleScheduler(scheduler));
  ASSERT_TRUE(host.shownNotice);
  host.settingsShown = true;
  // The adds still fail in this second pass, so the issue stays while only the notice goes.
  client.waiting.clear();
  scheduler.synchronize(false);
  ASSERT_TRUE(settleScheduler(scheduler));
  EXPECT_EQ(host.shownNotice, std::nullopt);
  EXPECT_TRUE(scheduler.schedulingIssue());
}

TEST_F(ReminderSchedulerTest, AClickOpensOnlyATextBlockID) {
  QStringList opened;
  scheduler.setOpenWriting([&](const QString& blockID) { opened.push_back(blockID); });
  scheduler.openClicked({{QStringLiteral("blockID"), QStringLiteral("b1")}, {QStringLiteral("thoughtID"), QString()}});
  scheduler.openClicked({});
  // The number must not be turned into the text "5"; a null string is dropped as well.
  scheduler.openClicked({{QStringLiteral("blockID"), 5}});
  scheduler.openClicked({{QStringLiteral("blockID"), QString()}});
  EXPECT_EQ(opened, QStringList{QStringLiteral("b1")});
}

} // namespace

namespace {

TEST_F(ReminderSchedulerTest, PermissionIsAskedOnlyWhileUndecidedAndARefusalIsAnnounced) {
  struct Case {
    const char* name;
    NotificationAuthorization status;
    std::optional<QString> failure;
    int requests;
    std::optional<QString> notice;
    NotificationAuthorization after;
  };
  const Case cases[] = {
      {"granted already", NotificationAuthorization::authorized, std::nullopt, 0, std::nullopt,
       NotificationAuthorization::authorized},
      {"refused already", NotificationAuthorization::denied, std::nullopt, 0, ReminderTexts::notificationsOff,
       NotificationAuthorization::denied},
      {"undecided, then granted", NotificationAuthorization::notDetermined, std::nullopt, 1, std::nullopt,
       NotificationAuthorization::authorized},
      {"the request fails", NotificationAuthorization::notDetermined, QStringLiteral("no server"), 1,
       ReminderTexts::enableFailure + QStringLiteral("no server"), NotificationAuthorization::notDetermined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeReminderHost caseHost;
    FakeReminderClient caseClient;
    ReminderScheduler caseScheduler{caseHost, caseClient, [] { return kSchedulerNow; }};
    caseClient.status = c.status;
    caseClient.failRequest = c.failure;
    // A second call while the first runs asks nothing.
    bool nested = false;
    // The handler calls back into the scheduler from its own signal. Setting nested first keeps
    // the inner call's signals from starting another round. The inner future is finished at once
    // and does not wait for the outer request.
    QObject::connect(&caseScheduler, &ReminderScheduler::stateChanged, &caseScheduler, [&] {
      if (!caseScheduler.requestingAuthorization() || nested) return;
      nested = true;
      EXPECT_TRUE(caseScheduler.authorizeIfNeeded().isFinished());
    });
    Pending<void> asked = caseScheduler.authorizeIfNeeded();
    ASSERT_TRUE(waitUntilFinished(asked));
    // Holds for the decided cases too: requestingAuthorization() turns true even where the client
    // is asked nothing.
    EXPECT_TRUE(nested);
    ASSERT_TRUE(settleScheduler(caseScheduler));
    EXPECT_EQ(caseClient.authorizationRequests, c.requests);
    EXPECT_EQ(caseHost.shownNotice, c.notice);
    EXPECT_EQ(caseScheduler.authorization(), c.after);
    EXPECT_FALSE(caseScheduler.requestingAuthorization());
    EXPECT_EQ(caseClient.removals.size(), 1u) << "one pass";
  }
}

} // namespace

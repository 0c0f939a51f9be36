// The history exchange against the test service: the cursor's life, the
// 404 pause, a merge overtaken by an edit, and a history cleared on another
// device resetting the history screen here.
#include "tests/Velmora/sync/SyncEngineFixture.h"
#include "tests/support/SyncTestServer.h"

#include "Velmora/activity/ActivitySyncController.h"

#include "core/activity/ActivityLedgerUpkeep.h"

namespace velmora::testing {
namespace {

// Runs two devices, each with a store over the same small library, through the history exchange
// with one test server. A controller sends its store's pending records with its cursor, merges the
// answer into the archive, and moves the cursor once the result is applied. The server keeps the
// requests it receives, so the tests compare what was sent with the controller's cursor, issue and
// next attempt. Exchanges are paced on each device's own clock, which a test must advance before
// another paced start.
class ActivityExchangeFixture : public ::testing::Test {
protected:
  ActivityExchangeFixture() {
    // The first save gives each library its activity replica.
    for (SyncDevice* device : {&a, &b}) {
      device->store->saving().schedule();
      EXPECT_TRUE(device->save());
      // The tests dereference activitySync unchecked. ASSERT cannot be used in a constructor, so a
      // failure here is recorded and the test body still runs.
      EXPECT_TRUE(device->store->archive().activitySync.has_value());
    }
  }
  SyncCredential credential(const QString& account = testBinding().accountID) {
    SyncCredential made = syncEngineCredential(server.url());
    made.accountID = account;
    return made;
  }
  // Both devices share the server, so the bodies come in order of arrival whichever device sent
  // them.
  std::vector<SyncExchangeEnvelope> sent() const {
    std::vector<SyncExchangeEnvelope> bodies;
    for (const auto& request : server.requests())
      if (request.path == "v1/activity/exchange") bodies.push_back(*SyncExchangeEnvelope::decoded(request.body));
    return bodies;
  }
  // Also true when reconcile starts nothing, since running() is then false at once; the result
  // alone does not show that a request went out.
  static bool exchange(ActivitySyncController& controller, SyncDevice&, const SyncCredential& credential) {
    controller.reconcile(credential);
    return runUntil([&] { return !controller.running(); });
  }

  // Declared first because members are built in order: the application exists before the server
  // and the devices, and outlasts them.
  QCoreApplication& app = syncTestApplication();
  SyncTestServer server;
  SyncDevice a{syncedArchive(smallLibrary()), QStringLiteral("peerA")};
  SyncDevice b{syncedArchive(smallLibrary()), QStringLiteral("peerB")};
};

TEST_F(ActivityExchangeFixture, TheCursorStartsAtZeroAndAgainAfterAnAccountChange) {
  ActivitySyncController controller(*a.store);
  ASSERT_TRUE(exchange(controller, a, credential()));
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].cursor, QStringLiteral("0"));
  EXPECT_FALSE(sent()[0].records.empty()) << "the ledger's pending records go up";
  EXPECT_TRUE(controller.supported());
  EXPECT_NE(controller.cursor(), QStringLiteral("0"));
  EXPECT_FALSE(controller.issue());
  EXPECT_TRUE(a.store->archive().activitySync->pending.empty());

  // Paced: nothing within 15 s of the last start.
  controller.reconcile(credential());
  EXPECT_FALSE(controller.running());
  a.clock.advance(16);
  ASSERT_TRUE(exchange(controller, a, credential()));
  ASSERT_EQ(sent().size(), 2u);
  // The second exchange brought nothing new, so the cursor it sent is still the controller's
  // cursor afterwards.
  EXPECT_EQ(sent()[1].cursor, controller.cursor());

  a.clock.advance(16);
  ASSERT_TRUE(exchange(controller, a, credential(QStringLiteral("another account"))));
  ASSERT_EQ(sent().size(), 3u);
  EXPECT_EQ(sent()[2].cursor, QStringLiteral("0"));
  EXPECT_EQ(controller.cursor(), QStringLiteral("0")) << "not applied: the library is bound to another account";

  controller.cancel();
  EXPECT_EQ(controller.nextAttempt(), ActivitySyncController::kDistantPast);
}

TEST_F(ActivityExchangeFixture, A404PausesForFiveMinutesWithItsSentence) {
  ActivitySyncController controller(*a.store);
  // A fault is used up by one request: the last exchange of this test succeeds with nothing reset
  // on the server.
  server.inject("v1/activity/exchange", {SyncTestServer::Fault::status, 404});
  ASSERT_TRUE(exchange(controller, a, credential()));
  EXPECT_EQ(controller.issue(), QStringLiteral("History sync isn’t available on this server yet."));
  EXPECT_EQ(controller.nextAttempt(), a.clock.now().adding(300));
  EXPECT_EQ(controller.cursor(), QStringLiteral("0"));

  // 299 s is one second short of the pause; the 2 s added below make 301, just past it.
  a.clock.advance(299);
  controller.reconcile(credential());
  EXPECT_FALSE(controller.running());
  a.clock.advance(2);
  server.inject("v1/activity/exchange", {SyncTestServer::Fault::status, 500});
  ASSERT_TRUE(exchange(controller, a, credential()));
  EXPECT_EQ(controller.issue(), QStringLiteral("History will sync when the connection returns."));
  // After a 500 the ordinary pacing is enough, not the five minutes of a 404.
  a.clock.advance(16);
  ASSERT_TRUE(exchange(controller, a, credential()));
  EXPECT_FALSE(controller.issue()) << "cleared by an applied exchange";
}

TEST_F(ActivityExchangeFixture, AnEditDuringTheMergeDropsTheResultAndTheSameUploadIsSentAgain) {
  bool editedOnce = false;
  // The calendar is read as the merge starts: the edit lands while it runs.
  ActivitySyncController controller(*a.store, [&] {
    // Only the first call edits. An edit on the second exchange would overtake that merge too, and
    // the cursor would never move.
    if (!std::exchange(editedOnce, true)) a.edit(QStringLiteral("B1"), QStringLiteral("meanwhile"));
    return DayCalendar(QTimeZone::utc());
  });
  ASSERT_TRUE(exchange(controller, a, credential()));
  ASSERT_TRUE(editedOnce);
  EXPECT_EQ(controller.cursor(), QStringLiteral("0")) << "dropped";
  EXPECT_EQ(controller.nextAttempt(), ActivitySyncController::kDistantPast) << "may run again at once";

  // The clock has not moved since the first exchange, so this start depends on the drop having
  // lifted the pacing.
  ASSERT_TRUE(exchange(controller, a, credential()));
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[1].cursor, QStringLiteral("0"));
  EXPECT_EQ(sent()[1].records, sent()[0].records);
  EXPECT_NE(controller.cursor(), QStringLiteral("0"));
  EXPECT_EQ(a.text(QStringLiteral("B1")), QStringLiteral("meanwhile"));
}

TEST_F(ActivityExchangeFixture, HistoryClearedOnAnotherDeviceResetsTheHistoryScreen) {
  ActivitySyncController onA(*a.store);
  ActivitySyncController onB(*b.store);
  // Both devices exchange once before the clearing, so the generation compared below is one A held
  // after syncing.
  ASSERT_TRUE(exchange(onA, a, credential()));
  ASSERT_TRUE(exchange(onB, b, credential()));

  Archive cleared = b.store->archive();
  clearActivityLedger(*cleared.activity, b.clock.now());
  b.store->setArchive(cleared);
  ASSERT_TRUE(b.save());
  b.clock.advance(16);
  ASSERT_TRUE(exchange(onB, b, credential()));

  const QString before = a.store->archive().activity->policy.generation;
  a.clock.advance(16);
  ASSERT_TRUE(exchange(onA, a, credential()));
  EXPECT_NE(a.store->archive().activity->policy.generation, before);
  EXPECT_EQ(a.store->archive().activity->policy.generation, b.store->archive().activity->policy.generation);
  // Exactly one: A's first exchange did not reset the screen, only the one that brought the new
  // generation.
  EXPECT_EQ(a.neighbours.presentation.resets, 1);
}

} // namespace
} // namespace velmora::testing

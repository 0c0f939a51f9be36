// The delivery before quitting, on manual time: what makes it return at
// once, at the deadline, or as soon as everything was acknowledged, and how
// it writes more than one batch; then the controller's part: suspending
// waits for a pass in flight and nothing restarts polling until resumed.
#include "ScriptedTransport.h"
#include "SyncEngineFixture.h"

#include "Velmora/sync/SyncQuitDelivery.h"

#include <cmath>
#include <limits>

namespace velmora::testing {
namespace {

// Runs SyncQuitDelivery::send on a ManualDelayedCalls clock, with one lambda that records every
// batch written and another that answers the count of rows still unacknowledged. Flags on the
// fixture choose how both lambdas answer, so a test sets them before it calls send, then pumps
// events and moves the clock by hand. Time stands still unless a test advances it, which lets the
// checks name exact instants. The last test drives a whole SyncController over a ScriptedTransport
// and holds one write open to observe suspension during a pass.
SyncReplica pendingReplica(int keys) {
  SyncReplica replica = SyncReplica::make(testBinding(), QStringLiteral("peer"));
  for (int i = 0; i < keys; ++i) {
    // The number is padded to five digits, so key 7 is trash:B00007 and sorting the keys as text
    // also sorts them by number.
    const QString key = QStringLiteral("trash:B%1").arg(i, 5, 10, QLatin1Char('0'));
    // EXPECT, since gtest's ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_TRUE(replica.write(key, QStringLiteral("1"), false));
  }
  return replica;
}

class QuitDeliveryFixture : public ::testing::Test {
protected:
  // The budget is in seconds: the default 0.4 is the 400 ms deadline measured below.
  Pending<void> send(const SyncReplica& replica, double budget = 0.4) {
    return SyncQuitDelivery::send(
        replica, budget,
        [this](std::vector<SyncRow> rows) {
          // Recorded before the hang is decided, so a write that never answers still counts as
          // written.
          written.push_back(rows);
          if (hangWrites) {
            // The promise is kept in the fixture so that a test can answer the write long after
            // the delivery has given up on it.
            hung = std::make_shared<Promise<SyncResult<void>>>();
            return hung->pending();
          }
          Promise<SyncResult<void>> promise;
          promise.fulfil(SyncResult<void>{});
          return promise.pending();
        },
        [this]() -> std::optional<std::int64_t> {
          ++pendingReads;
          // Without acknowledgement the count stays at 3 however often it is read, so only the
          // deadline can end such a delivery.
          return acknowledged ? 0 : 3;
        },
        SyncQuitDelivery::Timing{delays, [this] { return delays.elapsed(); }, work}, &owner);
  }
  // Runs events without moving time, so only what is due now happens.
  void settle() {
    // One handled event may post another, hence many rounds. The 2 is a cap in real milliseconds
    // per round and does not touch the manual clock.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }

  // Members are built in the order they are declared, so the application exists before the queue
  // and the QObject below it.
  QCoreApplication& app = syncTestApplication();
  ManualDelayedCalls delays;
  TaskQueue work;
  QObject owner;
  std::vector<std::vector<SyncRow>> written;
  int pendingReads = 0;
  bool acknowledged = false;
  bool hangWrites = false;
  std::shared_ptr<Promise<SyncResult<void>>> hung;
};

TEST_F(QuitDeliveryFixture, NothingIsDoneForNothingPendingOrABudgetThatIsNoBudget) {
  EXPECT_TRUE(send(pendingReplica(0)).isFinished());
  for (const double budget : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    // isFinished is asked before any event runs, so the refusal has to happen inside send itself.
    // Infinity and NaN are refused along with zero and negative budgets.
    EXPECT_TRUE(send(pendingReplica(2), budget).isFinished()) << budget;
  }
  // Gives anything queued by mistake a chance to run before the emptiness checks.
  settle();
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(pendingReads, 0);
}

TEST_F(QuitDeliveryFixture, EverythingAcknowledgedEndsBeforeTheDeadline) {
  acknowledged = true;
  Pending<void> delivery = send(pendingReplica(2));
  ASSERT_TRUE(runUntil([&] { return delivery.isFinished(); }));
  // Time here is the test's manual clock: nothing advanced it, so the
  // delivery ended on the acknowledgement, not on a poll or the deadline.
  EXPECT_EQ(delays.elapsed(), decltype(delays.elapsed()){});
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].size(), 2u);
  EXPECT_EQ(pendingReads, 1);
}

TEST_F(QuitDeliveryFixture, AnUnacknowledgedOrHungTransportIsLeftAtTheDeadline) {
  // The hanging case must come last: the checks after the loop use its promise and its single
  // recorded batch.
  for (const bool hang : {false, true}) {
    SCOPED_TRACE(hang ? "write hangs" : "never acknowledged");
    hangWrites = hang;
    written.clear();
    pendingReads = 0;
    // The clock is not reset between the two cases, so the second one starts at 400 ms and is
    // measured from there.
    const auto start = delays.elapsed();
    Pending<void> delivery = send(pendingReplica(2));
    // Written, and (unless the write hangs) the first count read at once.
    ASSERT_TRUE(runUntil([&] { return !written.empty() && (hang || pendingReads == 1); }));
    // 19 steps of 20 ms make 380 ms. With the read made at 0 ms that gives 1 + 19 = 20 reads, and
    // the next step lands exactly on 400 ms.
    for (int step = 0; step < 19; ++step) {
      delays.advance(std::chrono::milliseconds(20));
      // Events must run after each step, so that the work a timer releases is done before time
      // moves on.
      settle();
    }
    EXPECT_FALSE(delivery.isFinished()) << "380 ms in";
    EXPECT_EQ(pendingReads, hang ? 0 : 20) << "polled every 20 ms";
    delays.advance(std::chrono::milliseconds(20));
    settle();
    EXPECT_TRUE(delivery.isFinished());
    EXPECT_EQ(delays.elapsed() - start, std::chrono::milliseconds(400));
  }
  // The hung write answering late changes nothing.
  hung->fulfil(SyncResult<void>{});
  settle();
  EXPECT_EQ(written.size(), 1u);
}

TEST_F(QuitDeliveryFixture, ManyKeysGoInSeveralBatchesEachKeyOnce) {
  acknowledged = true;
  Pending<void> delivery = send(pendingReplica(4500));
  ASSERT_TRUE(runUntil([&] { return delivery.isFinished(); }));
  // 4500 keys split as 2000 + 2000 + 500. The middle size follows from the checks on the outer
  // batches and the total of distinct keys.
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].size(), 2000u);
  EXPECT_EQ(written[2].size(), 500u);
  std::set<QString> keys;
  // insert reports false in second for a key already seen, which catches a row sent in two
  // batches.
  for (const auto& batch : written)
    for (const SyncRow& row : batch) EXPECT_TRUE(keys.insert(row.key).second) << row.key.toStdString();
  EXPECT_EQ(keys.size(), 4500u);
}

TEST_F(QuitDeliveryFixture, PendingKeysWithoutRegistersEndItWithoutWaitingForAcknowledgement) {
  SyncReplica replica = SyncReplica::make(testBinding(), QStringLiteral("peer"));
  // Marked pending directly, without a write, so no register exists from which a row could be
  // made. The unacknowledged count would be 3, yet it is never asked for.
  replica.pending.insert(QStringLiteral("block:NOWHERE"));
  Pending<void> delivery = send(replica);
  ASSERT_TRUE(runUntil([&] { return delivery.isFinished(); }));
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(pendingReads, 0);
}

TEST(SyncQuitting, SuspendingWaitsForThePassInFlightAndStopsPollingUntilResumed) {
  SyncDevice device(syncedArchive(smallLibrary()));
  auto transport = std::make_shared<ScriptedTransport>();
  // The factory returns the same transport whatever it is asked for, so the test can watch and
  // pause the one the controller uses.
  SyncController& controller =
      device.makeController([&](const QString&, const QUrl&, const QString&, const QString&) { return transport; });
  ASSERT_TRUE(awaitResult(controller.start(syncEngineCredential(QUrl(QStringLiteral("https://sync.example"))))));
  // Advancing by zero fires the calls that are due now.
  device.delays.advance(std::chrono::milliseconds(0));
  ASSERT_TRUE(runUntil([&] { return transport->written.size() == 1; }));
  // Waits for the first pass to end, so the write caught below belongs to the edit.
  ASSERT_TRUE(runUntil([&] { return controller.status() == QStringLiteral("Up to date"); }));

  device.edit(QStringLiteral("B1"), QStringLiteral("last words"));
  // Set before saving, so the upload that follows the edit cannot slip through unpaused.
  transport->pauseWrites = true;
  ASSERT_TRUE(device.save());
  ASSERT_TRUE(runUntil([&] {
    // Each check of the condition moves time on by 100 ms, until the delayed pass starts and stops
    // at its write.
    device.delays.advance(std::chrono::milliseconds(100));
    return transport->writePaused();
  }));
  Pending<void> suspended = controller.suspendForTermination();
  EXPECT_FALSE(suspended.isFinished()) << "a pass is writing";
  // Polling is off at once, while the pass in flight is still unfinished.
  EXPECT_FALSE(controller.polling());
  transport->releaseWrite();
  ASSERT_TRUE(runUntil([&] { return suspended.isFinished(); }));
  EXPECT_EQ(device.store->archive().sync->pending, SyncKeySet{QStringLiteral("block:B1")})
      << "the superseded pass leaves the key pending";

  // Delivery hands the pending rows over; the library's replica stays as it was.
  transport->pauseWrites = false;
  const auto before = transport->written.size();
  // The capture is initialised once, when the lambda is made, so delivery starts a single time
  // however often the condition is checked.
  ASSERT_TRUE(runUntil([&, delivery = controller.sendBeforeTermination()] { return delivery.isFinished(); }));
  EXPECT_EQ(transport->written.size(), before + 1);
  EXPECT_EQ(device.store->archive().sync->pending, SyncKeySet{QStringLiteral("block:B1")});
  EXPECT_FALSE(transport->disconnected) << "the transport stays open";

  // Three seconds pass without polling coming back; only resumePolling restores it.
  device.delays.advance(std::chrono::milliseconds(3000));
  EXPECT_FALSE(controller.polling());
  controller.resumePolling();
  EXPECT_TRUE(controller.polling());
}

} // namespace
} // namespace velmora::testing

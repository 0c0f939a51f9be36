/*
 * Exercises the hand-over of one value from a Promise to the receivers attached to its Pending.
 * Receivers are tied to a QObject context and run from that object's event loop, so the tests
 * first check that nothing ran inside then(), fulfil() or the promise's destruction, and then turn
 * the loop with spinUntil or deliverQueued. Cancellation follows the same route, through the
 * optional second callback of then(). The last two tests race a second thread's fulfil() against
 * the GUI thread, passing each promise through an atomic pointer and waiting for a flag before the
 * promise is destroyed.
 */
#include "core/foundation/Pending.h"

#include "tests/support/EventLoop.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// A namespace-scope initializer, so the environment is registered before the tests run. The
// pointer exists only to give that call somewhere to happen, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const pendingApplication =
    testing::addApplicationEnvironment("test_core_foundation");

using testing::deliverQueued;
using testing::spinUntil;

TEST(Pending, AReceiverAttachedToAValueAlreadyThereRunsOnALaterTurn) {
  QObject context;
  Pending<int> ready = fulfilled(7);
  int got = 0;
  ready.then(&context, [&](int value) { got = value; });
  EXPECT_EQ(got, 0) << "ran inside the attaching call";
  ASSERT_TRUE(spinUntil([&] { return got == 7; }));
}

TEST(Pending, FulfillingOnTheContextsOwnThreadStillPosts) {
  QObject context;
  Promise<QString> promise;
  int runs = 0;
  promise.pending().then(&context, [&](const QString& value) {
    EXPECT_EQ(value, QStringLiteral("saved"));
    ++runs;
  });
  promise.fulfil(QStringLiteral("saved"));
  EXPECT_EQ(runs, 0) << "ran inside fulfil()";
  ASSERT_TRUE(spinUntil([&] { return runs == 1; }));
  // A promise takes one value. This second fulfil() is ignored, and delivering the queue before
  // the last check gives a wrongly posted second call the chance to show up in runs.
  promise.fulfil(QStringLiteral("again"));
  deliverQueued();
  EXPECT_EQ(runs, 1);
}

TEST(Pending, APromiseDroppedWithoutAValueCancelsTheChain) {
  QObject context;
  auto promise = std::make_unique<Promise<int>>();
  int values = 0;
  int canceled = 0;
  // doubled depends on the receiver's return value. That receiver can't run once the promise is
  // dropped, so doubled has to be cancelled in its turn.
  Pending<int> doubled = promise->pending().then(&context, [&](int value) {
    ++values;
    return value * 2;
  });
  doubled.then(
      &context, [&](int) { ++values; }, [&] { ++canceled; });
  // A second receiver directly on the source. With the one on doubled this makes the two
  // cancellations awaited below, one at each level of the chain.
  promise->pending().then(
      &context, [&](int) { ++values; }, [&] { ++canceled; });
  // Destroying the promise unfulfilled is what cancels; the callbacks are still posted, so
  // canceled stays 0 until the loop turns.
  promise.reset();
  EXPECT_EQ(canceled, 0) << "ran inside the dropping";
  ASSERT_TRUE(spinUntil([&] { return canceled == 2; }));
  EXPECT_EQ(values, 0);
  EXPECT_TRUE(doubled.isCanceled());
}

TEST(Pending, AReceiverWhoseContextIsGoneIsDroppedAndWhatFollowsIsCancelled) {
  auto context = std::make_unique<QObject>();
  QObject survivor;
  Promise<int> promise;
  int runs = 0;
  int canceled = 0;
  Pending<int> next = promise.pending().then(context.get(), [&](int value) {
    ++runs;
    return value;
  });
  // Attached with a different context that outlives the first, so the cancellation has a living
  // object to be delivered to.
  next.then(
      &survivor, [&](int) { ++runs; }, [&] { ++canceled; });
  // Gone after the call was posted, before it runs.
  promise.fulfil(1);
  context.reset();
  ASSERT_TRUE(spinUntil([&] { return canceled == 1; }));
  EXPECT_EQ(runs, 0);

  // Gone before the value comes.
  auto early = std::make_unique<QObject>();
  Promise<int> later;
  later.pending().then(early.get(), [&](int) { ++runs; });
  early.reset();
  later.fulfil(2);
  deliverQueued();
  EXPECT_EQ(runs, 0);
}

TEST(Pending, ChainsAndTransformsCarryTheValue) {
  QObject context;
  Promise<int> promise;
  QString got;
  bool voidRan = false;
  // The value goes 41, then 42 from map(), then the text "42". The third receiver returns nothing,
  // so the one after it takes no argument and only learns that the step is done.
  promise.pending()
      .map([](int value) { return value + 1; })
      .then(&context, [](int value) { return QString::number(value); })
      .then(&context, [&](const QString& text) { got = text; })
      .then(&context, [&] { voidRan = true; });
  promise.fulfil(41);
  ASSERT_TRUE(spinUntil([&] { return voidRan; }));
  EXPECT_EQ(got, QStringLiteral("42"));
}

TEST(Pending, SeveralReceiversEachGetTheValueOnce) {
  QObject context;
  Promise<int> promise;
  Pending<int> shared = promise.pending();
  std::vector<int> got;
  for (int i = 0; i < 3; ++i) shared.then(&context, [&](int value) { got.push_back(value); });
  promise.fulfil(5);
  // Attached after the value is there, unlike the three in the loop; it must get its own call too,
  // which makes four.
  shared.then(&context, [&](int value) { got.push_back(value); });
  ASSERT_TRUE(spinUntil([&] { return got.size() == 4; }));
  deliverQueued();
  EXPECT_EQ(got, (std::vector<int>{5, 5, 5, 5}));
  EXPECT_EQ(shared.result(), 5);
}

TEST(Pending, WaitingBlocksUntilAnotherThreadFulfils) {
  Promise<int> promise;
  Pending<int> pending = promise.pending();
  // pending was taken before the promise is moved into the thread's closure. The lambda is mutable
  // because fulfil() changes the promise it owns.
  std::thread maker([promise = std::move(promise)]() mutable { promise.fulfil(3); });
  pending.waitForFinished();
  maker.join();
  EXPECT_TRUE(pending.isFinished());
  EXPECT_FALSE(pending.isCanceled());
  EXPECT_EQ(pending.result(), 3);
  EXPECT_TRUE(Pending<int>().isCanceled()) << "a default Pending promises nothing";
}

// Thousands of values fulfilled on another thread at the moment the GUI
// thread attaches their receivers (the two are lined up by a handshake for
// each value, the attaching staggered across the other thread's fulfilling):
// each receiver runs exactly once, on the GUI thread, and never inside the
// attaching call.
TEST(Pending, ValuesFulfilledWhileTheirReceiversAreAttachedArriveExactlyOnce) {
  constexpr int kRounds = 5000;
  QObject context;
  std::vector<int> runs(kRounds, 0);
  // A one-place slot: the GUI thread puts the address of the round's promise here and the maker
  // takes it out.
  std::atomic<Promise<int>*> handed{nullptr};
  std::atomic<bool> fulfilledRound{false};
  std::atomic<bool> stop{false};
  std::thread maker([&] {
    while (!stop.load()) {
      // Taking the pointer and clearing the slot in one step means each promise is fulfilled once,
      // however often this loop turns.
      Promise<int>* promise = handed.exchange(nullptr);
      if (!promise) {
        std::this_thread::yield();
        continue;
      }
      promise->fulfil(7);
      // Set only after fulfil() has returned. The GUI thread waits for it before the round ends,
      // since the promise is a local there and would otherwise be destroyed while still in use.
      fulfilledRound.store(true);
    }
  });
  const QThread* guiThread = QThread::currentThread();
  bool ranOffThread = false;
  bool ranInline = false;
  // The last round whose then() has returned. During round 3's then() it is still 2, so a receiver
  // of round 3 that sees a number below 3 is running inside the attaching call.
  int returnedFrom = -1;
  for (int i = 0; i < kRounds; ++i) {
    Promise<int> promise;
    Pending<int> pending = promise.pending();
    fulfilledRound = false;
    handed = &promise;
    // Delays attaching by 0 to 63 steps, depending on the round, so then() meets fulfil() at
    // different points. The fence emits no hardware barrier but keeps the compiler from removing
    // the empty loop.
    for (int spin = i % 64; spin > 0; --spin) std::atomic_signal_fence(std::memory_order_seq_cst);
    pending.then(&context, [&, i](int value) {
      if (value != 7 || returnedFrom < i) ranInline = true;
      if (QThread::currentThread() != guiThread) ranOffThread = true;
      ++runs[i];
    });
    returnedFrom = i;
    while (!fulfilledRound.load()) std::this_thread::yield();
    // Delivers some calls while the race goes on; the rest pile up until the wait after the loop.
    if (i % 500 == 0) QCoreApplication::processEvents();
  }
  stop = true;
  maker.join();
  // Waits until no round is left at zero. The queue is then drained once more, so that a duplicate
  // call would raise its count above 1 before the check.
  ASSERT_TRUE(spinUntil([&] { return std::ranges::count(runs, 0) == 0; }, 60000));
  deliverQueued();
  EXPECT_EQ(std::ranges::count_if(runs, [](int n) { return n != 1; }), 0);
  EXPECT_FALSE(ranInline);
  EXPECT_FALSE(ranOffThread);
}

// What a receiver holds is let go on its context's thread, also when the
// thread that brought the value is the last to let go of the posted call.
TEST(Pending, WhatAReceiverHoldsIsReleasedOnItsContextsThread) {
  constexpr int kRounds = 3000;
  QObject context;
  const QThread* guiThread = QThread::currentThread();
  std::atomic<int> releasedElsewhere{0};
  // Its destructor counts every release that happens on a thread other than home. The counter is
  // atomic because such a release could come from the maker thread.
  struct Held {
    std::atomic<int>* elsewhere;
    const QThread* home;
    ~Held() {
      if (QThread::currentThread() != home) ++*elsewhere;
    }
  };
  std::atomic<Promise<int>*> handed{nullptr};
  std::atomic<bool> fulfilledRound{false};
  std::atomic<bool> stop{false};
  std::thread maker([&] {
    while (!stop.load()) {
      Promise<int>* promise = handed.exchange(nullptr);
      if (!promise) {
        std::this_thread::yield();
        continue;
      }
      promise->fulfil(1);
      fulfilledRound.store(true);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    Promise<int> promise;
    bool ran = false;
    fulfilledRound = false;
    // Attached before the promise is handed over, so the value always comes from the maker. The
    // closure holds the only lasting reference to Held, so Held dies with the closure.
    promise.pending().then(&context,
                           [&ran, held = std::make_shared<Held>(&releasedElsewhere, guiThread)](int) { ran = true; });
    handed = &promise;
    while (!ran || !fulfilledRound.load()) QCoreApplication::processEvents();
  }
  // The maker is joined before the count is read, so no release on that thread can still be under
  // way.
  stop = true;
  maker.join();
  deliverQueued();
  EXPECT_EQ(releasedElsewhere.load(), 0);
}

} // namespace
} // namespace velmora

#include "core/storage/TaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

// Holds every task that arrives until `expected` of them are in at once, or
// gives up after a while (a queue that runs fewer at once would never let
// them all in): says whether they all met.
class Meeting {
public:
  explicit Meeting(int expected) : expected_(expected) {}

  bool arrive() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    all_.notify_all();
    return all_.wait_for(lock, std::chrono::seconds(20), [&] { return arrived_ >= expected_; });
  }

private:
  const int expected_;
  int arrived_ = 0;
  std::mutex mutex_;
  std::condition_variable all_;
};

} // namespace

// A queue nobody posts to starts no thread; a serial queue used over and over
// keeps to its one.
TEST(TaskQueueTest, StartsThreadsOnlyForWorkPosted) {
  TaskQueue idle(5);
  EXPECT_EQ(idle.threadCount(), 5);
  EXPECT_EQ(idle.startedThreads(), 0);

  TaskQueue serial(1);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(serial.run([i] { return i * 2; }), i * 2);
  EXPECT_EQ(serial.startedThreads(), 1);
}

// However the tasks come (all at once, or each after the last started), a
// pool reaches its whole count of tasks running side by side, and never more
// threads than its count.
TEST(TaskQueueTest, APoolStillRunsItsCountOfTasksAtOnce) {
  for (const int count : {1, 2, 4}) {
    for (const bool staggered : {false, true}) {
      TaskQueue pool(count);
      Meeting meeting(count);
      std::atomic<int> started{0};
      std::atomic<int> met{0};
      std::atomic<int> finished{0};
      for (int i = 0; i < count; ++i) {
        pool.post([&] {
          ++started;
          if (meeting.arrive()) ++met;
          ++finished;
        });
        if (staggered)
          while (started.load() <= i) std::this_thread::yield();
      }
      // Later tasks wait for a free thread rather than start another.
      std::atomic<int> later{0};
      for (int i = 0; i < 3; ++i) pool.post([&] { ++later; });
      while (finished.load() < count || later.load() < 3) std::this_thread::yield();
      EXPECT_EQ(met.load(), count) << count << (staggered ? " staggered" : " at once");
      EXPECT_LE(pool.startedThreads(), count);
    }
  }
}

// Every task posted before the queue goes runs, and run() called from one of
// the queue's own threads (started on demand) runs its task at once.
TEST(TaskQueueTest, RunsEverythingPostedAndNestedRunsInline) {
  std::atomic<int> ran{0};
  std::atomic<int> nested{0};
  {
    TaskQueue pool(3);
    for (int i = 0; i < 100; ++i) pool.post([&] { ++ran; });
    pool.post([&] {
      EXPECT_TRUE(pool.isCurrent());
      nested = pool.run([] { return 7; });
    });
    EXPECT_FALSE(pool.isCurrent());
  }
  EXPECT_EQ(ran.load(), 100);
  EXPECT_EQ(nested.load(), 7);
}

// A library read decodes on one core fewer than the machine has, at least one
// and at most three: with the reader stepping the table, four cores at most.
TEST(TaskQueueTest, ReadBatchesInFlightAreOneLessThanTheCoresUpToThree) {
  struct Case {
    int cores;
    int workers;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {8, 3}, {64, 3}};
  for (const Case& c : cases) EXPECT_EQ(readWorkerCount(c.cores), c.workers) << c.cores << " cores";
  EXPECT_LE(readWorkerCount(), 3);
  EXPECT_GE(readWorkerCount(), 1);
}

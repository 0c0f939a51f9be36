// The bulk touching of a read's heap: how the work is shared, that every
// worker takes one part and the queue goes on afterwards, and that nothing
// it allocates outlives it.
#include "core/storage/HeapWarmup.h"
#include "core/storage/TaskQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace velmora;

namespace {

constexpr std::size_t MB = std::size_t(1) << 20;

TEST(HeapWarmupTest, SharesTheExpectedHeapEvenlyWithinAQuarterOfTheMemory) {
  struct Case {
    std::size_t expected;
    int workers;
    std::size_t physical;
    std::size_t share;
  };
  const Case cases[] = {
      {120 * MB, 3, 16384 * MB, 40 * MB},  // the even share
      {120 * MB, 1, 16384 * MB, 120 * MB}, // one worker takes it all
      {8000 * MB, 2, 8192 * MB, 1024 * MB}, // a quarter of the memory in all
      {9 * MB, 3, 16384 * MB, 0},           // too little to pay
      {120 * MB, 0, 16384 * MB, 0},         // no workers
      {120 * MB, 3, 0, 0},                  // memory unknown
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeapWarmup::shareOf(c.expected, c.workers, c.physical), c.share)
        << c.expected / MB << " MB on " << c.workers << " workers";
}

TEST(HeapWarmupTest, EveryWorkerWarmsOnceAndTheQueueGoesOn) {
  TaskQueue workers(3);
  std::atomic<int> ran = 0;
  {
    const HeapWarmup warmup(workers, 3 * 8 * MB);
    for (int i = 0; i < 30; ++i) workers.post([&ran] { ++ran; });
    // run() waits behind the warming and the posted tasks.
    EXPECT_EQ(workers.run([] { return 7; }), 7);
  }
  EXPECT_EQ(ran.load(), 30);
}

TEST(HeapWarmupTest, MadeOnAWorkerItDoesNothingInsteadOfWaitingForItself) {
  TaskQueue workers(2);
  const bool done = workers.run([&workers] {
    const HeapWarmup warmup(workers, 2 * 64 * MB);
    return true;
  });
  EXPECT_TRUE(done);
}

#if defined(__GLIBC__)
// The warmed memory is free once the warmup ends: the heap in use is what it
// was, give or take the allocator's own bookkeeping.
TEST(HeapWarmupTest, LeavesNothingAllocatedBehind) {
  TaskQueue workers(2);
  workers.run([] { return 0; });
  const auto inUse = [] {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t before = inUse();
  { const HeapWarmup warmup(workers, 2 * 32 * MB); }
  EXPECT_LT(inUse(), before + MB);
}
#endif

} // namespace

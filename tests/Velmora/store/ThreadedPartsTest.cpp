// The threaded runner runs each part once, on as many threads as it says,
// and hands a part's failure back to the caller after every part finished.
#include "Velmora/store/ThreadedParts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

// Inside the namespace rather than a using-directive: a unity batch may
// include gmock after this file, and velmora::testing would then clash with
// ::testing.
namespace velmora {
namespace {

TEST(ThreadedParts, SmallMapsAreReadInOnePartOnTheCallingThread) {
  const ThreadedParts runner;
  for (qsizetype entries : {0, 1, 4095}) {
    const ReadingParts parts(runner, entries);
    ASSERT_EQ(parts.count(), 1u) << entries;
    std::thread::id ranOn;
    parts.run([&](std::size_t part) {
      EXPECT_EQ(part, 0u);
      ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
  }
}

TEST(ThreadedParts, EveryPartRunsOnceAndAllFinishBeforeRunReturns) {
  const ThreadedParts runner;
  const ReadingParts parts(runner, 100000);
  ASSERT_GE(parts.count(), 1u);
  ASSERT_LE(parts.count(), ThreadedParts::kMostParts);
  std::vector<int> runs(parts.count(), 0);
  std::vector<std::thread::id> threads(parts.count());
  parts.run([&](std::size_t part) {
    ++runs[part];
    threads[part] = std::this_thread::get_id();
  });
  EXPECT_EQ(runs, std::vector<int>(parts.count(), 1));
  EXPECT_EQ(threads[0], std::this_thread::get_id());
  for (std::size_t part = 1; part < parts.count(); ++part) EXPECT_NE(threads[part], std::this_thread::get_id());
}

TEST(ThreadedParts, AFailingPartIsRethrownAfterTheOthersFinish) {
  const ThreadedParts runner;
  const ReadingParts parts(runner, 100000);
  std::atomic<int> finished = 0;
  auto failingLast = [&](std::size_t part) {
    if (part + 1 == parts.count()) throw std::runtime_error("part failed");
    ++finished;
  };
  EXPECT_THROW(parts.run(failingLast), std::runtime_error);
  EXPECT_EQ(finished.load(), int(parts.count()) - 1);
}

} // namespace
} // namespace velmora

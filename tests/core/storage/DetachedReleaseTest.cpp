// A value let go of on a detached thread: the call returns while the value's
// destructor has yet to finish, and the destructor runs once, on another
// thread.
#include "core/storage/DetachedRelease.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace velmora;

namespace {

struct Probe {
  std::thread::id caller = std::this_thread::get_id();
  std::shared_future<void> mayFinish;
  std::promise<std::thread::id> destroyedOn;
};

// Its destructor waits for the test's word when it runs on any thread but
// the test's own (where waiting would never end), then says where it ran.
struct Watched {
  std::shared_ptr<Probe> probe;

  explicit Watched(std::shared_ptr<Probe> p) : probe(std::move(p)) {}
  Watched(Watched&&) noexcept = default;
  ~Watched() {
    if (!probe) return;
    if (std::this_thread::get_id() != probe->caller) probe->mayFinish.wait();
    probe->destroyedOn.set_value(std::this_thread::get_id());
  }
};

TEST(DetachedReleaseTest, TheValueIsFreedOnAnotherThreadThatNobodyWaitsFor) {
  if constexpr (kReleaseWhereLetGo) GTEST_SKIP() << "a sanitized build frees the value where it is let go";
  std::promise<void> finish;
  auto probe = std::make_shared<Probe>();
  probe->mayFinish = finish.get_future().share();
  std::future<std::thread::id> destroyed = probe->destroyedOn.get_future();

  releaseOnDetachedThread(Watched(std::move(probe)));

  EXPECT_NE(destroyed.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "the value was freed before the call returned";
  finish.set_value();
  EXPECT_NE(destroyed.get(), std::this_thread::get_id());
}

} // namespace

#pragma once
// A door a worker waits at until the test opens it: holds a worker's task
// at a point of the test's choosing, for as long as the test likes.

#include <condition_variable>
#include <mutex>

namespace velmora::testing {

class WorkerLatch {
public:
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

} // namespace velmora::testing

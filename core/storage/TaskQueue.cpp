#include "core/storage/TaskQueue.h"

#include <algorithm>

namespace velmora {

TaskQueue::TaskQueue(int threads) : capacity_(std::max(1, threads)) {
  threads_.reserve(static_cast<std::size_t>(capacity_));
}

TaskQueue::~TaskQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // No thread starts from here on: only post() starts one, and posting to a
  // queue being destroyed is the caller's error.
  for (std::thread& thread : threads_) thread.join();
}

void TaskQueue::post(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // Every waiting task needs a thread of its own, up to the count: a woken
    // idle thread still counts as idle until it has taken its task.
    if (tasks_.size() > idle_ && threads_.size() < static_cast<std::size_t>(capacity_))
      threads_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
}

bool TaskQueue::isCurrent() const {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard lock(mutex_);
  return std::any_of(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == self; });
}

int TaskQueue::startedThreads() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(threads_.size());
}

void TaskQueue::work() {
  for (;;) {
    std::move_only_function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty()) return; // stopping, and everything posted has run
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

int readWorkerCount(int cores) {
  return std::min(3, std::max(1, cores - 1));
}

int readWorkerCount() {
  return readWorkerCount(static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace velmora

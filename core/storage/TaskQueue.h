#pragma once
// Dedicated worker threads with one task queue. Tasks start in submission
// order; with one thread the queue is serial (the library writer and the
// backup queue), with more it is a small private pool (decoding read batches).
// Never Qt's global pool: a blocking task there waiting on other tasks of the
// same pool deadlocks when the pool is small.
//
// A thread starts when a posted task finds no idle thread to take it, up to
// the queue's count: a queue made and never used (most of the program's, at
// start-up) costs no thread, and one used for a serial job keeps to one.
//
// The destructor runs every task already posted, then joins the threads.
// run() blocks until its task has run and returns its result; called from one
// of this queue's own threads it runs the task at once instead of deadlocking.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

class TaskQueue {
public:
  explicit TaskQueue(int threads = 1);
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  void post(std::move_only_function<void()> task);

  // Whether the calling thread is one of this queue's threads.
  bool isCurrent() const;

  // The most threads it runs at once.
  int threadCount() const { return capacity_; }
  // How many of them have started so far.
  int startedThreads() const;

  template <class F>
  std::invoke_result_t<F> run(F&& f) {
    using R = std::invoke_result_t<F>;
    if (isCurrent()) return std::forward<F>(f)();
    std::packaged_task<R()> task(std::forward<F>(f));
    std::future<R> result = task.get_future();
    post([task = std::move(task)]() mutable { task(); });
    return result.get();
  }

private:
  void work();

  const int capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> tasks_;
  // Threads waiting for a task.
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// How many read batches decode at once: one less than the cores, 1 to 3, so
// that with the reader stepping the table a read keeps at most four cores
// busy. `cores` is what the system reports (0 when it can't tell).
int readWorkerCount(int cores);
// The same for this machine's cores.
int readWorkerCount();

} // namespace velmora

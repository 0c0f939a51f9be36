#pragma once
// The program's JavaScript engine: one SpiderMonkey runtime and context,
// owned by one dedicated thread named "com.velmora.code-syntax" (the engine
// is single-threaded), running jobs one at a time in the order they were
// posted. Each family of scripts (the highlighter; later others) lives in a
// global of its own, made and kept by name. Urgent jobs (equations, which a
// page waits on to lay out) run before every ordinary job still queued, in
// the order they came among themselves.
//
// The heap is limited: a script that runs out of memory fails like one that
// throws. A running script can be stopped from any thread: interrupt() makes
// the engine ask the running job's `stale` test at its next check point, and
// a true answer ends the script (the call then fails, with no exception).
// A call may also be given a time budget: a watchdog stops it once the
// budget has passed.
//
// Promise jobs a script queues run as soon as its evaluation ends.
//
// stop() and the destructor let the queued jobs run with closing() true (they
// should answer at once), then tear the engine down on its thread and join
// it; a job posted afterwards never runs. The process's exit stops every
// script thread still running the same way before the engine's library
// shuts down.
// SpiderMonkey is initialised once per process and never shut down, so
// several of these may exist one after another (tests) or side by side. It
// lives in a module the thread loads at its first script (ScriptEngine.h);
// where the module cannot be loaded, every script fails as one that throws.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace velmora {

class ScriptEngine;

// What a job may do with the engine; only on the engine's thread, only
// while the job runs.
class ScriptContext {
public:
  virtual ~ScriptContext() = default;

  // The engine is shutting down: answer without running scripts.
  virtual bool closing() const = 0;

  // Whether the family's global exists.
  virtual bool hasGlobal(const QString& family) const = 0;
  // A fresh global for the family, replacing any it had.
  virtual void makeGlobal(const QString& family) = 0;
  virtual void dropGlobal(const QString& family) = 0;
  // Evaluates UTF-8 source in the family's global; false when it threw (the
  // exception is cleared), ran out of memory or was stopped, or the family
  // has no global.
  virtual bool evaluate(const QString& family, const QByteArray& source, const QString& fileName) = 0;
  // Calls the global function `name` of the family with string arguments
  // (UTF-16 passed unchanged): its string result, or none when there is no
  // such function, the call threw, ran out of memory or was stopped, or the
  // result is not a string.
  virtual std::optional<QString> call(const QString& family, const QString& name, const QStringList& arguments) = 0;

  // The same call, stopped once `budget` has passed.
  struct BudgetedCall {
    std::optional<QString> result;
    // The budget stopped it (then there is no result).
    bool overBudget = false;
  };
  virtual BudgetedCall callWithin(const QString& family, const QString& name, const QStringList& arguments,
                                  std::chrono::milliseconds budget) = 0;
};

class ScriptThread {
public:
  static constexpr std::size_t kDefaultHeapBytes = 256u * 1024 * 1024;
  inline static const QString kThreadName = QStringLiteral("com.velmora.code-syntax");

  struct Job {
    std::move_only_function<void(ScriptContext&)> run;
    // Asked on the engine's thread when an interrupt arrives while this
    // job's script runs; none: never stopped.
    std::function<bool()> stale;
  };

  explicit ScriptThread(std::size_t heapBytes = kDefaultHeapBytes);
  ~ScriptThread();
  ScriptThread(const ScriptThread&) = delete;
  ScriptThread& operator=(const ScriptThread&) = delete;

  enum class Priority { ordinary, urgent };

  void post(Job job, Priority priority = Priority::ordinary);
  // Any thread: the running script (if any) asks its job's `stale` soon.
  void interrupt();
  // Whether the calling thread is the engine's.
  bool isCurrent() const;
  // Ends the thread as the destructor does, once; any thread but its own.
  void stop();

private:
  class EngineOwner;
  void work();
  void watch();
  // The interrupt callback's question, on the engine's thread.
  bool runningIsStale();
  // A budgeted call starts and ends, on the engine's thread.
  void startBudget(std::chrono::steady_clock::time_point deadline);
  bool endBudget();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::deque<Job> urgentJobs_;
  std::atomic<bool> stopping_ = false;
  // The running budgeted call's deadline, and whether the watchdog found it
  // passed; guarded by the mutex.
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::atomic<bool> deadlinePassed_ = false;
  std::condition_variable watchdogWake_;
  std::function<bool()> runningStale_;
  // Set while a usable engine exists; guarded by the mutex.
  ScriptEngine* interruptible_ = nullptr;
  std::size_t heapBytes_;
  // Touched only on the engine's thread.
  std::unique_ptr<EngineOwner> owner_;
  std::unique_ptr<ScriptEngine> engine_;
  QThread* thread_ = nullptr;
  QThread* watchdog_ = nullptr;
};

} // namespace velmora

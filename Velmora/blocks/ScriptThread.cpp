/*
 * Runs posted jobs one after another on one thread while a second thread watches call deadlines.
 * post() fills one of two lanes; work() empties the urgent one first, makes the engine at the
 * first job that has something to run, and hands it to the jobs. The mutex guards the lanes, the
 * deadline, the running job's stale test and the pointer through which other threads reach the
 * engine. To stop a script, interrupt() or the watchdog requests an interrupt, and the engine's
 * question comes back through the owner's keepRunning().
 */
#include "Velmora/blocks/ScriptThread.h"

#include "Velmora/blocks/ProgramModules.h"
#include "Velmora/blocks/ScriptEngine.h"

#include <QLoggingCategory>
#include <QThread>

namespace velmora {

namespace {

constexpr std::size_t kThreadStack = 8u * 1024 * 1024;
inline const QString kEngineModule = QStringLiteral("velmora-script-engine");

Q_LOGGING_CATEGORY(scriptLog, "velmora.scripts", QtWarningMsg)

// Loaded once per process and never unloaded: SpiderMonkey is initialised
// once and shuts down as the process exits.
MakeScriptEngine loadEngineModule() {
  // A static's initialiser runs once even when several script threads arrive together, so a failed
  // load is logged once and its null is kept for the process.
  static const MakeScriptEngine make = []() -> MakeScriptEngine {
    QStringList errors;
    if (auto* found =
            reinterpret_cast<MakeScriptEngine>(resolveProgramModule(kEngineModule, kMakeScriptEngineSymbol, errors)))
      return found;
    qCWarning(scriptLog).noquote() << "the script engine could not be loaded:" << errors.join(QStringLiteral("; "));
    return nullptr;
  }();
  return make;
}

// The engine where its module is missing: every script fails.
class MissingScriptEngine final : public ScriptEngine {
public:
  explicit MissingScriptEngine(ScriptEngineOwner& owner) : owner_(owner) {}
  // False keeps work() from publishing this engine in interruptible_, so interrupt() and the
  // watchdog pass it by.
  bool usable() const override { return false; }
  void requestInterrupt() override {}
  void collect(bool) override {}
  bool closing() const override { return owner_.closing(); }
  bool hasGlobal(const QString&) const override { return false; }
  void makeGlobal(const QString&) override {}
  void dropGlobal(const QString&) override {}
  bool evaluate(const QString&, const QByteArray&, const QString&) override { return false; }
  std::optional<QString> call(const QString&, const QString&, const QStringList&) override { return std::nullopt; }
  BudgetedCall callWithin(const QString&, const QString&, const QStringList&, std::chrono::milliseconds) override {
    return {};
  }

private:
  ScriptEngineOwner& owner_;
};

} // namespace

class ScriptThread::EngineOwner final : public ScriptEngineOwner {
public:
  explicit EngineOwner(ScriptThread& thread) : thread_(thread) {}
  bool closing() const override { return thread_.stopping_.load(); }
  bool keepRunning() override { return !thread_.deadlinePassed_.load() && !thread_.runningIsStale(); }
  void startBudget(std::chrono::steady_clock::time_point deadline) override { thread_.startBudget(deadline); }
  bool endBudget() override { return thread_.endBudget(); }
  void endBeforeExit() override { thread_.stop(); }

private:
  ScriptThread& thread_;
};

ScriptThread::ScriptThread(std::size_t heapBytes)
    : heapBytes_(heapBytes), owner_(std::make_unique<EngineOwner>(*this)) {
  thread_ = QThread::create([this] { work(); });
  thread_->setObjectName(kThreadName);
  thread_->setStackSize(static_cast<uint>(kThreadStack));
  thread_->start();
  watchdog_ = QThread::create([this] { watch(); });
  watchdog_->setObjectName(kThreadName + u"-watchdog"_qs);
  watchdog_->start();
}

ScriptThread::~ScriptThread() {
  stop();
  delete thread_;
  delete watchdog_;
}

void ScriptThread::stop() {
  // A thread can't wait for its own end, so a call from the engine's thread returns with nothing
  // stopped.
  if (isCurrent()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so neither loop can test the flag, miss the change and then sleep
    // through the notification.
    stopping_ = true;
  }
  wake_.notify_all();
  watchdogWake_.notify_all();
  interrupt();
  thread_->wait();
  watchdog_->wait();
}

void ScriptThread::post(Job job, Priority priority) {
  {
    std::lock_guard lock(mutex_);
    (priority == Priority::urgent ? urgentJobs_ : jobs_).push_back(std::move(job));
  }
  wake_.notify_one();
}

void ScriptThread::interrupt() {
  std::lock_guard lock(mutex_);
  if (interruptible_ && runningStale_) interruptible_->requestInterrupt();
}

bool ScriptThread::isCurrent() const {
  return QThread::currentThread() == thread_;
}

bool ScriptThread::runningIsStale() {
  std::function<bool()> stale;
  {
    std::lock_guard lock(mutex_);
    stale = runningStale_;
  }
  // Asked on a copy, outside the lock: the mutex isn't recursive, so a test that called post() or
  // interrupt() under it would deadlock.
  return stale && stale();
}

void ScriptThread::startBudget(std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lock(mutex_);
    deadline_ = deadline;
    deadlinePassed_ = false;
  }
  watchdogWake_.notify_all();
}

bool ScriptThread::endBudget() {
  std::lock_guard lock(mutex_);
  deadline_.reset();
  // Reading the flag also clears it; left set, it would make keepRunning() stop the next script
  // too.
  return deadlinePassed_.exchange(false);
}

void ScriptThread::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // A deadline already reported waits here as well; wait_until() on a past time would return at
    // once and spin.
    if (!deadline_ || deadlinePassed_) {
      watchdogWake_.wait(lock);
      continue;
    }
    const auto deadline = *deadline_;
    // A wake before the time means a new deadline or the end, so the loop reads the state afresh.
    // endBudget() doesn't notify, so a timeout may also find its call over.
    if (watchdogWake_.wait_until(lock, deadline) != std::cv_status::timeout) continue;
    // Still the same call, past its time: it stops at its next check.
    if (deadline_ == deadline && !deadlinePassed_) {
      deadlinePassed_ = true;
      if (interruptible_) interruptible_->requestInterrupt();
    }
  }
}

void ScriptThread::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty() || !urgentJobs_.empty(); });
      std::deque<Job>& lane = urgentJobs_.empty() ? jobs_ : urgentJobs_;
      // Both lanes are empty here only when stopping, so jobs queued before the stop still get
      // their turn.
      if (lane.empty()) break;
      job = std::move(lane.front());
      lane.pop_front();
      runningStale_ = job.stale;
    }
    if (job.run) {
      // The engine is made for the first script, not at start-up: most runs
      // never highlight or typeset anything, and its runtime holds megabytes.
      if (!engine_) {
        const MakeScriptEngine make = loadEngineModule();
        if (make) engine_.reset(make(*owner_, heapBytes_));
        if (!engine_) engine_ = std::make_unique<MissingScriptEngine>(*owner_);
        {
          std::lock_guard lock(mutex_);
          if (engine_->usable()) interruptible_ = engine_.get();
        }
        qCInfo(scriptLog, "script engine made (%s)", engine_->usable() ? "usable" : "missing");
      }
      job.run(*engine_);
    }
    bool idle = false;
    {
      std::lock_guard lock(mutex_);
      runningStale_ = nullptr;
      idle = jobs_.empty() && urgentJobs_.empty();
    }
    if (engine_) engine_->collect(idle);
  }
  {
    std::lock_guard lock(mutex_);
    // Cleared under the mutex before the engine goes, because interrupt() and the watchdog call
    // through this pointer while holding it.
    interruptible_ = nullptr;
  }
  engine_.reset();
}

} // namespace velmora

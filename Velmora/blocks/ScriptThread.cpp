#include "Velmora/blocks/ScriptThread.h"

#include <QThread>

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/SourceText.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <atomic>
#include <cstdlib>
#include <map>

namespace velmora {

namespace {

constexpr std::size_t kThreadStack = 8u * 1024 * 1024;
// What scripts may use of the thread's stack, leaving room for our frames.
constexpr std::size_t kScriptStack = 7u * 1024 * 1024;

JSClass globalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// SpiderMonkey wants one initialisation per process before any context,
// and no second one after a shutdown: it stays initialised for the run and
// shuts down as the process exits (its helper threads would otherwise still
// hold locks its static objects destroy), unless an engine is still alive.
std::atomic<int> liveEngines = 0;

void shutDownScriptEngine() {
  if (liveEngines.load() == 0) JS_ShutDown();
}

bool initialiseScriptEngine() {
  static const bool initialised = [] {
    if (!JS_Init()) return false;
    std::atexit(&shutDownScriptEngine);
    return true;
  }();
  return initialised;
}

} // namespace

class ScriptThread::Engine final : public ScriptContext {
public:
  Engine(ScriptThread& owner, std::size_t heapBytes) : owner_(owner) {
    if (!initialiseScriptEngine()) return;
    ++liveEngines;
    context_ = JS_NewContext(static_cast<uint32_t>(std::min<std::size_t>(heapBytes, UINT32_MAX)));
    if (!context_) return;
    JS_SetNativeStackQuota(context_, kScriptStack);
    if (!js::UseInternalJobQueues(context_) || !JS::InitSelfHostedCode(context_)) {
      JS_DestroyContext(context_);
      context_ = nullptr;
      return;
    }
    JS_SetContextPrivate(context_, this);
    JS_AddInterruptCallback(context_, &Engine::interrupted);
  }

  ~Engine() override {
    globals_.clear();
    if (context_) JS_DestroyContext(context_);
    if (initialiseScriptEngine()) --liveEngines;
  }

  JSContext* context() const { return context_; }

  bool closing() const override { return owner_.stopping_.load(); }

  bool hasGlobal(const QString& family) const override { return globals_.contains(family); }

  void makeGlobal(const QString& family) override {
    globals_.erase(family);
    if (!context_) return;
    JS::RealmOptions options;
    JS::RootedObject global(context_, JS_NewGlobalObject(context_, &globalClass, nullptr, JS::FireOnNewGlobalHook,
                                                         options));
    if (!global) {
      JS_ClearPendingException(context_);
      return;
    }
    globals_.emplace(family, std::make_unique<JS::PersistentRootedObject>(context_, global));
  }

  void dropGlobal(const QString& family) override { globals_.erase(family); }

  bool evaluate(const QString& family, const QByteArray& source, const QString& fileName) override {
    JSObject* global = globalOf(family);
    if (!global) return false;
    JSAutoRealm realm(context_, global);
    const QByteArray name = fileName.toUtf8();
    JS::CompileOptions options(context_);
    options.setFileAndLine(name.constData(), 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!text.init(context_, source.constData(), static_cast<std::size_t>(source.size()),
                   JS::SourceOwnership::Borrowed))
      return failed();
    JS::RootedValue result(context_);
    loadedSinceShrink_ = true;
    if (!JS::Evaluate(context_, options, text, &result)) return failed();
    // Scripts that set themselves up through promises finish doing so here.
    js::RunJobs(context_);
    JS_ClearPendingException(context_);
    return true;
  }

  std::optional<QString> call(const QString& family, const QString& name, const QStringList& arguments) override {
    JSObject* rawGlobal = globalOf(family);
    if (!rawGlobal) return std::nullopt;
    JSAutoRealm realm(context_, rawGlobal);
    JS::RootedObject global(context_, rawGlobal);
    JS_ClearPendingException(context_);
    JS::RootedValue function(context_);
    if (!JS_GetProperty(context_, global, name.toUtf8().constData(), &function)) return failedCall();
    if (!function.isObject() || !JS::IsCallable(&function.toObject())) return std::nullopt;
    JS::RootedValueVector values(context_);
    for (const QString& argument : arguments) {
      JSString* string = JS_NewUCStringCopyN(context_, reinterpret_cast<const char16_t*>(argument.utf16()),
                                             static_cast<std::size_t>(argument.size()));
      if (!string || !values.append(JS::StringValue(string))) return failedCall();
    }
    JS::RootedValue result(context_);
    if (!JS_CallFunctionValue(context_, global, function, values, &result)) return failedCall();
    if (!result.isString()) return std::nullopt;
    JS::RootedString string(context_, result.toString());
    const std::size_t length = JS_GetStringLength(string);
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (!JS_CopyStringChars(context_, mozilla::Range<char16_t>(reinterpret_cast<char16_t*>(text.data()), length),
                            string))
      return failedCall();
    return text;
  }

  BudgetedCall callWithin(const QString& family, const QString& name, const QStringList& arguments,
                          std::chrono::milliseconds budget) override {
    owner_.startBudget(std::chrono::steady_clock::now() + budget);
    BudgetedCall answer;
    answer.result = call(family, name, arguments);
    const bool passed = owner_.endBudget();
    answer.overBudget = !answer.result && passed;
    return answer;
  }

  // `idle`: no job is waiting. Loading a library leaves its parse behind in
  // chunks the collector keeps for reuse; once the work of that load is done
  // they go back to the system.
  void collect(bool idle) {
    if (!context_) return;
    if (idle && loadedSinceShrink_) {
      loadedSinceShrink_ = false;
      JS::PrepareForFullGC(context_);
      JS::NonIncrementalGC(context_, JS::GCOptions::Shrink, JS::GCReason::API);
      return;
    }
    JS_MaybeGC(context_);
  }

private:
  static bool interrupted(JSContext* context) {
    auto* engine = static_cast<Engine*>(JS_GetContextPrivate(context));
    return !engine || (!engine->owner_.deadlinePassed_.load() && !engine->owner_.runningIsStale());
  }

  JSObject* globalOf(const QString& family) const {
    const auto found = globals_.find(family);
    return found == globals_.end() ? nullptr : found->second->get();
  }

  bool failed() {
    JS_ClearPendingException(context_);
    return false;
  }
  std::optional<QString> failedCall() {
    JS_ClearPendingException(context_);
    return std::nullopt;
  }

  ScriptThread& owner_;
  JSContext* context_ = nullptr;
  std::map<QString, std::unique_ptr<JS::PersistentRootedObject>> globals_;
  bool loadedSinceShrink_ = false;
};

ScriptThread::ScriptThread(std::size_t heapBytes) : heapBytes_(heapBytes) {
  thread_ = QThread::create([this] { work(); });
  thread_->setObjectName(kThreadName);
  thread_->setStackSize(static_cast<uint>(kThreadStack));
  thread_->start();
  watchdog_ = QThread::create([this] { watch(); });
  watchdog_->setObjectName(kThreadName + u"-watchdog"_qs);
  watchdog_->start();
}

ScriptThread::~ScriptThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watchdogWake_.notify_all();
  interrupt();
  thread_->wait();
  delete thread_;
  watchdog_->wait();
  delete watchdog_;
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
  if (context_ && runningStale_) JS_RequestInterruptCallback(context_);
}

bool ScriptThread::isCurrent() const { return QThread::currentThread() == thread_; }

bool ScriptThread::runningIsStale() {
  std::function<bool()> stale;
  {
    std::lock_guard lock(mutex_);
    stale = runningStale_;
  }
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
  return deadlinePassed_.exchange(false);
}

void ScriptThread::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!deadline_ || deadlinePassed_) {
      watchdogWake_.wait(lock);
      continue;
    }
    const auto deadline = *deadline_;
    if (watchdogWake_.wait_until(lock, deadline) != std::cv_status::timeout) continue;
    // Still the same call, past its time: it stops at its next check.
    if (deadline_ == deadline && !deadlinePassed_) {
      deadlinePassed_ = true;
      if (context_) JS_RequestInterruptCallback(context_);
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
      if (lane.empty()) break;
      job = std::move(lane.front());
      lane.pop_front();
      runningStale_ = job.stale;
    }
    if (job.run) {
      // The engine is made for the first script, not at start-up: most runs
      // never highlight or typeset anything, and its runtime holds megabytes.
      if (!engine_) {
        engine_ = std::make_unique<Engine>(*this, heapBytes_);
        std::lock_guard lock(mutex_);
        context_ = engine_->context();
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
    context_ = nullptr;
  }
  engine_.reset();
}

} // namespace velmora

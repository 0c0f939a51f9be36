// SpiderMonkey behind the script thread's engine interface: the module
// "velmora-script-engine" that the thread loads at its first script. Only
// this file sees SpiderMonkey's headers.
#include "Velmora/blocks/ScriptEngine.h"

#include <QtGlobal>

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/SourceText.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora {

namespace {

// What scripts may use of the thread's stack, leaving room for our frames.
constexpr std::size_t kScriptStack = 7u * 1024 * 1024;

JSClass globalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// SpiderMonkey wants one initialisation per process before any context,
// and no second one after a shutdown: it stays initialised for the run and
// shuts down as the process exits, its helper threads with it (they would
// otherwise still wait on locks its static objects destroy). An engine still
// alive then (the process ends by exit() from a library, with its owner
// still running) is ended first by its owner, on the engine's own thread.
// Both live here, made when the module loads: they outlive the handler that
// JS_Init's first success registers.
std::mutex liveMutex;
std::vector<ScriptEngineOwner*> liveOwners;

void shutDownScriptEngine() {
  std::vector<ScriptEngineOwner*> owners;
  {
    std::lock_guard lock(liveMutex);
    owners = liveOwners;
  }
  for (ScriptEngineOwner* owner : owners) owner->endBeforeExit();
  std::lock_guard lock(liveMutex);
  if (liveOwners.empty()) JS_ShutDown();
}

bool initialiseScriptEngine() {
  static const bool initialised = [] {
    if (!JS_Init()) return false;
    std::atexit(&shutDownScriptEngine);
    return true;
  }();
  return initialised;
}

class SpiderMonkeyEngine final : public ScriptEngine {
public:
  SpiderMonkeyEngine(ScriptEngineOwner& owner, std::size_t heapBytes) : owner_(owner) {
    if (!initialiseScriptEngine()) return;
    {
      std::lock_guard lock(liveMutex);
      liveOwners.push_back(&owner_);
    }
    context_ = JS_NewContext(static_cast<uint32_t>(std::min<std::size_t>(heapBytes, UINT32_MAX)));
    if (!context_) return;
    JS_SetNativeStackQuota(context_, kScriptStack);
    if (!js::UseInternalJobQueues(context_) || !JS::InitSelfHostedCode(context_)) {
      JS_DestroyContext(context_);
      context_ = nullptr;
      return;
    }
    JS_SetContextPrivate(context_, this);
    JS_AddInterruptCallback(context_, &SpiderMonkeyEngine::interrupted);
  }

  ~SpiderMonkeyEngine() override {
    globals_.clear();
    if (context_) JS_DestroyContext(context_);
    if (initialiseScriptEngine()) {
      std::lock_guard lock(liveMutex);
      std::erase(liveOwners, &owner_);
    }
  }

  bool usable() const override { return context_ != nullptr; }

  // SpiderMonkey takes this request from any thread.
  void requestInterrupt() override {
    if (context_) JS_RequestInterruptCallback(context_);
  }

  bool closing() const override { return owner_.closing(); }

  bool hasGlobal(const QString& family) const override { return globals_.contains(family); }

  void makeGlobal(const QString& family) override {
    globals_.erase(family);
    if (!context_) return;
    JS::RealmOptions options;
    JS::RootedObject global(context_,
                            JS_NewGlobalObject(context_, &globalClass, nullptr, JS::FireOnNewGlobalHook, options));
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
  void collect(bool idle) override {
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
    auto* engine = static_cast<SpiderMonkeyEngine*>(JS_GetContextPrivate(context));
    return !engine || engine->owner_.keepRunning();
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

  ScriptEngineOwner& owner_;
  JSContext* context_ = nullptr;
  std::map<QString, std::unique_ptr<JS::PersistentRootedObject>> globals_;
  bool loadedSinceShrink_ = false;
};

} // namespace

} // namespace velmora

extern "C" Q_DECL_EXPORT velmora::ScriptEngine* velmoraMakeScriptEngine(velmora::ScriptEngineOwner& owner,
                                                                        std::size_t heapBytes) {
  return new velmora::SpiderMonkeyEngine(owner, heapBytes);
}

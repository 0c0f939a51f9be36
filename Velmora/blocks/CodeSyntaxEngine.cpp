/*
 * Runs highlight requests on the script thread and hands back tokens. highlight() notes the
 * request as its paragraph's newest and posts a job; the job drops out if it has become stale,
 * otherwise it asks the cache, loads the script if needed, calls it and parses the markup. Callers
 * and jobs share one State: its mutex guards the table of newest requests, its counters are
 * atomic, and the cache and observer belong to the script thread.
 */
#include "Velmora/blocks/CodeSyntaxEngine.h"

#include "Velmora/blocks/CodeLanguage.h"
#include "Velmora/blocks/CodeSyntaxCache.h"
#include "Velmora/blocks/CodeTokenParser.h"
#include "Velmora/blocks/ScriptThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <future>
#include <map>
#include <mutex>

namespace velmora {

namespace {

const QString kFamily = QStringLiteral("highlight");
// Scripts may write to the console; nobody reads it here.
const QByteArray kSilentConsole =
    "var console = { log() {}, info() {}, warn() {}, error() {}, debug() {}, trace() {} };";

} // namespace

// Each posted job holds a shared pointer to this, so it stays alive for jobs that run after the
// engine is destroyed.
struct CodeSyntaxEngine::State {
  ScriptSource source;
  // Touched only on the engine's thread.
  CodeSyntaxCache cache;
  std::function<void(const CodeSyntaxKey&)> beforeCall;

  std::atomic<int> loads = 0;
  std::atomic<int> scriptCalls = 0;
  std::atomic<int> skipped = 0;
  std::atomic<int> stopped = 0;

  // The newest request of each client's paragraph.
  struct Newest {
    std::uint64_t generation = 0;
    CodeSyntaxKey key;
  };
  std::mutex mutex;
  // The client's address serves only as a key here and is not followed.
  std::map<std::pair<const void*, QString>, Newest> newest;

  // A request and the client it had when it came (none: never stale).
  struct Job {
    CodeSyntaxRequest request;
    const void* client = nullptr;
  };

  // With generation 4 waiting for key A, a generation 5 for key B makes it stale, but a generation
  // 5 for key A does not, since the text and language are still wanted. Called from the job and
  // from its stop check, so it takes the lock itself and must not be called with the lock held.
  bool stale(const Job& job) {
    if (!job.client) return false;
    if (job.request.client.expired()) return true;
    std::lock_guard lock(mutex);
    const auto found = newest.find({job.client, job.request.paragraph});
    return found != newest.end() && found->second.generation > job.request.generation &&
           !(found->second.key == job.request.key);
  }

  // Removes the record only if it is still this job's own; a newer request's record must stay, or
  // older work could no longer be told to be stale.
  void finished(const Job& job) {
    if (!job.client) return;
    std::lock_guard lock(mutex);
    const auto found = newest.find({job.client, job.request.paragraph});
    if (found != newest.end() && found->second.generation == job.request.generation) newest.erase(found);
  }

  // The console must be there before the library runs. If any of the three scripts fails, the
  // half-built global is dropped, so that hasGlobal() stays false and the next request loads
  // afresh.
  bool load(ScriptContext& context) {
    const std::optional<QString> path = source.locate(kResourceName, kPathVariable);
    if (!path) return false;
    const std::optional<QByteArray> read = readScriptFile(*path);
    if (!read) return false;
    const QByteArray& library = *read;
    context.makeGlobal(kFamily);
    const bool loaded = context.evaluate(kFamily, kSilentConsole, u"console.js"_qs) &&
                        context.evaluate(kFamily, library, QFileInfo(*path).fileName()) &&
                        context.evaluate(kFamily, kGlue.toUtf8(), u"glue.js"_qs);
    if (!loaded) {
      context.dropGlobal(kFamily);
      return false;
    }
    ++loads;
    return true;
  }

  CodeTokens tokens(ScriptContext& context, const Job& job) {
    const CodeSyntaxKey& key = job.request.key;
    const std::optional<CodeLanguage> language = CodeLanguage::resolve(key.language);
    if (!language || language->id == kPlainTextLanguage) return {};
    if (key.source.isEmpty() || key.source.size() > kLongestSource) return {};
    // Asked before the script is loaded, so a cached answer needs no script at all.
    if (const CodeTokens* cached = cache.find(key)) return *cached;
    if (!context.hasGlobal(kFamily) && !load(context)) return {};
    QString code = key.source;
    code.replace(QChar(0x2028), u'\n');
    if (beforeCall) beforeCall(key);
    ++scriptCalls;
    // The script gets the resolved id, not the stored string: "js" is passed as "javascript".
    const std::optional<QString> markup = context.call(kFamily, u"velmoraHighlight"_qs, {code, language->id});
    // A failed call returns before the cache is written, so the same key can be tried again. Only
    // a failure of a stale job counts as stopped.
    if (!markup) {
      if (stale(job)) ++stopped;
      return {};
    }
    CodeTokens result = CodeTokenParser::parse(*markup, code);
    // The emptied list is stored all the same, which spares the script a second run for the same
    // key.
    if (result.size() > kMostTokens) result.clear();
    cache.store(key, result);
    return result;
  }
};

CodeSyntaxEngine::CodeSyntaxEngine(ScriptThread& thread, ScriptSource source)
    : thread_(thread), state_(std::make_shared<State>()) {
  state_->source = std::move(source);
}

CodeSyntaxEngine::~CodeSyntaxEngine() = default;

void CodeSyntaxEngine::highlight(CodeSyntaxRequest request, Completion completion) {
  bool replaced = false;
  // Holding the client here keeps its address from being reused while it is recorded.
  const std::shared_ptr<const void> client = request.client.lock();
  if (client) {
    std::lock_guard lock(state_->mutex);
    const auto [entry, made] = state_->newest.try_emplace({client.get(), request.paragraph});
    State::Newest& newest = entry->second;
    // Must be read before the next line overwrites the recorded key. A request that arrives with a
    // lower generation than the recorded one does not replace the record.
    replaced = !made && !(newest.key == request.key);
    if (made || request.generation >= newest.generation) newest = {request.generation, request.key};
  }
  const State::Job pending{std::move(request), client.get()};
  auto run = [state = state_, pending, completion = std::move(completion)](ScriptContext& context) {
    // A closing thread still gets its completion called, with no tokens, but the job is not
    // counted as skipped.
    if (context.closing() || state->stale(pending)) {
      if (!context.closing()) ++state->skipped;
      completion({});
      return;
    }
    CodeTokens tokens = state->tokens(context, pending);
    state->finished(pending);
    completion(std::move(tokens));
  };
  // The second function is the job's stop check; it works on its own copy of the job and the
  // shared state.
  thread_.post({std::move(run), [state = state_, pending] { return state->stale(pending); }});
  // A running request this one replaced stops at its next check.
  if (replaced) thread_.interrupt();
}

// Erasing the records does not stop the client's jobs by itself: they are stale because their weak
// pointer has expired, so the client must be gone before this is called. The lock is released
// before the interrupt because the stop check takes it too.
void CodeSyntaxEngine::release(const void* client) {
  {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->newest, [client](const auto& entry) { return entry.first.first == client; });
  }
  thread_.interrupt();
}

// The counters are read one after another, so while jobs run they may not belong to the same
// moment.
CodeSyntaxEngine::Statistics CodeSyntaxEngine::statistics() const {
  return {state_->loads.load(), state_->scriptCalls.load(), state_->skipped.load(), state_->stopped.load()};
}

// Blocks until the script thread has taken the new observer, so calling it on that thread would
// wait for itself. The promise is shared because it can only be moved, while the pointer keeps the
// job copyable.
void CodeSyntaxEngine::setBeforeCall(std::function<void(const CodeSyntaxKey&)> observer) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ready = done->get_future();
  thread_.post({[state = state_, observer = std::move(observer), done](ScriptContext&) mutable {
                  state->beforeCall = std::move(observer);
                  done->set_value();
                },
                {}});
  ready.wait();
}

// The keys are copied on the script thread, the only one that may touch the cache. Jobs posted
// earlier run first, so their results are included.
std::vector<CodeSyntaxKey> CodeSyntaxEngine::cachedKeys() {
  auto keys = std::make_shared<std::promise<std::vector<CodeSyntaxKey>>>();
  std::future<std::vector<CodeSyntaxKey>> answer = keys->get_future();
  thread_.post({[state = state_, keys](ScriptContext&) {
                  keys->set_value({state->cache.order().begin(), state->cache.order().end()});
                },
                {}});
  return answer.get();
}

} // namespace velmora

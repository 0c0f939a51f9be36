#pragma once
// Code highlighting by highlight.js, run in the program's JavaScript engine
// (ScriptThread): the highlighter's HTML markup for a code paragraph becomes
// tokens (CodeTokenParser), and results are kept in a bounded cache
// (CodeSyntaxCache). All of its work runs on the engine's thread, in the
// order requests came.
//
// A request's key is the paragraph's text as the editor holds it (lines
// separated by U+2028, which the highlighter is given as line feeds: both
// are one UTF-16 unit, so offsets carry over) and its stored language.
// No tokens, and nothing cached, for a language that resolves to none or to
// "plaintext", for an empty source or one longer than 200,000 UTF-16 units,
// and when the script cannot be loaded (the next request tries again) or the
// call fails (an exception, out of memory, stopped). Markup that does not
// parse back to the source, and more than 10,000 tokens, give no tokens too,
// and that answer is cached.
//
// The script is the program's resource "highlight.min.js" in the program's
// folder; only when that file is absent is "VELMORA_SYNTAX_RESOURCE" read,
// as the path of a script to use instead. It is evaluated once per
// successful load, in a global of its own, after a silent `console`, and
// followed by the glue function the engine calls.
//
// A request names its client (a presentation, held weakly), the paragraph
// it is for and the client's generation. When a newer request of the same
// client for the same paragraph asks for another key, or the client is gone,
// the older request is stale: skipped while still queued, stopped while its
// script runs. Every completion is called once, on the engine's thread, with
// an empty list when there is nothing to colour.

#include "Velmora/blocks/CodeToken.h"
#include "Velmora/blocks/ScriptSource.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {

class ScriptThread;

struct CodeSyntaxRequest {
  CodeSyntaxKey key;
  // None: a request nothing makes stale.
  std::weak_ptr<const void> client;
  QString paragraph;
  std::uint64_t generation = 0;
};

// What presentations ask for tokens.
class CodeSyntaxHighlighter {
public:
  using Completion = std::function<void(CodeTokens)>;
  virtual ~CodeSyntaxHighlighter() = default;
  // `completion` runs once, on another thread.
  virtual void highlight(CodeSyntaxRequest request, Completion completion) = 0;
  // The client is gone (its token expired): its requests are dropped.
  virtual void release(const void* client) = 0;
};

class CodeSyntaxEngine final : public CodeSyntaxHighlighter {
public:
  static constexpr qsizetype kLongestSource = 200'000;
  static constexpr std::size_t kMostTokens = 10'000;
  inline static const QString kResourceName = QStringLiteral("highlight.min.js");
  inline static const char* const kPathVariable = "VELMORA_SYNTAX_RESOURCE";
  inline static const QString kGlue =
      QStringLiteral("function velmoraHighlight(source, language) { return hljs.highlight(source, {language:language, "
                     "ignoreIllegals:true}).value; }");

  using ScriptSource = velmora::ScriptSource;

  // What the engine did, for tests and benchmarks.
  struct Statistics {
    int loads = 0;
    int scriptCalls = 0;
    int skipped = 0;
    int stopped = 0;
  };

  // `thread` must outlive the engine's queued work (own both together).
  CodeSyntaxEngine(ScriptThread& thread, ScriptSource source);
  ~CodeSyntaxEngine() override;

  void highlight(CodeSyntaxRequest request, Completion completion) override;
  void release(const void* client) override;

  Statistics statistics() const;
  // Runs on the engine's thread just before each call of the highlighter.
  void setBeforeCall(std::function<void(const CodeSyntaxKey&)> observer);
  // The cached keys, oldest first; waits for the engine's thread.
  std::vector<CodeSyntaxKey> cachedKeys();

private:
  struct State;
  ScriptThread& thread_;
  std::shared_ptr<State> state_;
};

} // namespace velmora

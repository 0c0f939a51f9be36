#pragma once
// Shared by the blocks tests: the real highlighter script the build copies
// beside the program, and a script thread with an engine over it.

#include "Velmora/blocks/CodeSyntaxEngine.h"
#include "Velmora/blocks/ScriptThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace velmora::testing {

// build/Velmora/highlight.min.js, seen from build/tests or build/bench.
inline QString highlightScriptPath() {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"../Velmora/highlight.min.js"_qs);
}

// The script found through the environment variable, as a test program
// (which has no resource beside it) finds it.
inline CodeSyntaxEngine::ScriptSource scriptThroughVariable() {
  return {QString(), [](const char*) { return highlightScriptPath(); }};
}

struct HighlightingEngine {
  explicit HighlightingEngine(CodeSyntaxEngine::ScriptSource source = scriptThroughVariable(),
                              std::size_t heapBytes = ScriptThread::kDefaultHeapBytes)
      : thread(std::make_unique<ScriptThread>(heapBytes)), engine(std::make_unique<CodeSyntaxEngine>(*thread, source)) {}
  ~HighlightingEngine() {
    engine.reset();
    thread.reset();
  }
  std::unique_ptr<ScriptThread> thread;
  std::unique_ptr<CodeSyntaxEngine> engine;
};

} // namespace velmora::testing

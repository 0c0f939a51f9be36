#pragma once
// Shared by the blocks tests: the real highlighter and equation scripts the
// build puts beside the program, and a script thread with engines over them.

#include "Velmora/blocks/CodeSyntaxEngine.h"
#include "Velmora/blocks/EquationTypesetter.h"
#include "Velmora/blocks/ScriptThread.h"
#include "Velmora/blocks/WritingEquationRenderer.h"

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
      : thread(std::make_unique<ScriptThread>(heapBytes)),
        engine(std::make_unique<CodeSyntaxEngine>(*thread, source)) {}
  ~HighlightingEngine() {
    engine.reset();
    thread.reset();
  }
  std::unique_ptr<ScriptThread> thread;
  std::unique_ptr<CodeSyntaxEngine> engine;
};

// build/Velmora/mathjax-tex-svg.js, seen from build/tests or build/bench.
inline QString equationScriptPath() {
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"../Velmora/mathjax-tex-svg.js"_qs);
}

// MathJax on a script thread of its own, with the shared images over it.
struct EquationEngine {
  explicit EquationEngine(std::chrono::milliseconds budget = EquationTypesetter::kBudget,
                          QString script = equationScriptPath())
      : thread(std::make_unique<ScriptThread>()),
        typesetter(std::make_unique<EquationTypesetter>(
            *thread, EquationTypesetter::ScriptSource{QString(), [script](const char*) { return script; }}, budget)),
        renderer(std::make_unique<WritingEquationRenderer>(*typesetter)) {}
  ~EquationEngine() {
    renderer.reset();
    typesetter.reset();
    thread.reset();
  }
  std::unique_ptr<ScriptThread> thread;
  std::unique_ptr<EquationTypesetter> typesetter;
  std::unique_ptr<WritingEquationRenderer> renderer;
};

} // namespace velmora::testing

#pragma once
// The JavaScript engine behind ScriptThread, as the thread sees it. The
// engine (SpiderMonkey) lives in a module of its own, "velmora-script-engine",
// which the script thread loads at its first script: most runs never
// highlight or typeset anything, and a start without the engine's library
// maps, relocates and faults in tens of megabytes less.
//
// The module exports one C function, kMakeScriptEngineSymbol, of type
// MakeScriptEngine. Nothing else crosses: this header is all the module and
// the program share.

#include "Velmora/blocks/ScriptThread.h"

#include <chrono>
#include <cstddef>

namespace velmora {

// What the engine asks of the thread that runs it.
class ScriptEngineOwner {
public:
  virtual ~ScriptEngineOwner() = default;
  virtual bool closing() const = 0;
  // Asked at an interrupt: false stops the running script.
  virtual bool keepRunning() = 0;
  // A budgeted call starts; the owner's watchdog interrupts it past the
  // deadline.
  virtual void startBudget(std::chrono::steady_clock::time_point deadline) = 0;
  // It ended: whether the deadline passed meanwhile.
  virtual bool endBudget() = 0;
  // The process is ending with this engine alive (a library called exit()):
  // the owner ends it on its own thread and returns once it is gone, before
  // SpiderMonkey shuts down. Called on the exiting thread.
  virtual void endBeforeExit() = 0;
};

class ScriptEngine : public ScriptContext {
public:
  // Whether the engine could be made (its context exists).
  virtual bool usable() const = 0;
  // Any thread: the running script asks its owner's keepRunning() soon.
  virtual void requestInterrupt() = 0;
  // On the engine's thread after each job; `idle`: no job is waiting.
  virtual void collect(bool idle) = 0;
};

// Makes an engine with a heap of at most `heapBytes`; the caller owns it and
// destroys it on the thread that made it.
using MakeScriptEngine = ScriptEngine* (*)(ScriptEngineOwner& owner, std::size_t heapBytes);
inline constexpr const char* kMakeScriptEngineSymbol = "velmoraMakeScriptEngine";

} // namespace velmora

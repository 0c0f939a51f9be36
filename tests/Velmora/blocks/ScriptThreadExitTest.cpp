// A script thread still running when the process exits from inside (a library
// calling exit(), as Qt's X11 plugin does when the display goes away): the
// engine is ended on its own thread and the engine's library shut down before
// its static objects go, so the exit is clean. Each case runs in a child
// process of its own.
#include "Velmora/blocks/ScriptThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace velmora {
namespace {

// Runs a script, so that the engine and its helper threads exist.
void runAScript(ScriptThread& thread) {
  std::promise<bool> ran;
  thread.post({[&ran](ScriptContext& context) {
                 context.makeGlobal(QStringLiteral("exit"));
                 ran.set_value(context.evaluate(QStringLiteral("exit"), "var sum = 1 + 1;", QStringLiteral("sum.js")));
               },
               {}});
  if (!ran.get_future().get()) std::_Exit(5);
}

TEST(ScriptThreadExitDeathTest, AnExitWithTheThreadRunningIsClean) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto* thread = new ScriptThread;
        runAScript(*thread);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(ScriptThreadExitDeathTest, AThreadStoppedBeforeTheExitIsCleanToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto* thread = new ScriptThread;
        runAScript(*thread);
        thread->stop();
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

} // namespace
} // namespace velmora

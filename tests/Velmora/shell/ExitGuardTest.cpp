// An exit from inside the event loop (a library calling exit()) while the
// guard exists ends the program in order first and the process with status
// 0; once the guard is gone, an exit is left alone. An exit Qt's X11 plugin
// announces ends before any exit handler has torn down what was made after
// the guard. Each exit runs in a child process of its own.
#include "Velmora/shell/ExitGuard.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace velmora {
namespace {

// Set by an exit handler registered after the guard, as the statics made
// after it (Qt's time zone cache, say) are destroyed before its own runs.
std::atomic<bool> tornDown{false};

TEST(ExitGuardDeathTest, AnExitFromInsideEndsInOrderWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ExitGuard guard([] { std::fprintf(stderr, "ended in order\n"); });
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "ended in order");
}

TEST(ExitGuardDeathTest, OnceTheGuardIsGoneAnExitIsLeftAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          ExitGuard guard([] { std::fprintf(stderr, "ended in order\n"); });
        }
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), "^$");
}

// Once: the display went away with a save pending, and the save, run from
// the exit handler, read the time zone from Qt's cache already destroyed.
TEST(ExitGuardDeathTest, AnExitTheX11PluginAnnouncesEndsBeforeTheExitHandlersRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ExitGuard guard([] { std::fprintf(stderr, tornDown ? "ended after the teardown\n" : "ended in order\n"); });
        std::atexit([] { tornDown = true; });
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "ended in order");
}

TEST(ExitGuardTest, HearsOnlyTheWarningsThatAnnounceAnExit) {
  const struct {
    QtMsgType type;
    const char* message;
    bool announces;
  } cases[] = {
      {QtWarningMsg, "The X11 connection broke (error 1). Did the X11 server die?", true},
      {QtWarningMsg, "The X11 connection broke: I/O error (code 1)", true},
      {QtDebugMsg, "The X11 connection broke (error 1). Did the X11 server die?", false},
      {QtWarningMsg, "QXcbConnection: XCB error: 3 (BadWindow)", false},
      {QtWarningMsg, "", false},
  };
  for (const auto& each : cases)
    EXPECT_EQ(ExitGuard::announcesExit(each.type, QString::fromUtf8(each.message)), each.announces) << each.message;
}

} // namespace
} // namespace velmora

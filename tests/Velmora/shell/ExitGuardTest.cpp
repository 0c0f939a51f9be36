// An exit from inside the event loop (a library calling exit()) while the
// guard exists ends the program in order first and the process with status
// 0; once the guard is gone, an exit is left alone. Each case runs in a child
// process of its own.
#include "Velmora/shell/ExitGuard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace velmora {
namespace {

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

} // namespace
} // namespace velmora

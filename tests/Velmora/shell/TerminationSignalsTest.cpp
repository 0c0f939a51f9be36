// SIGTERM as a quit request: once the window takes it, the process has the
// end wait the window gave, after which the watching thread ends it; a
// request with nothing left to save gives a short one.
#include "Velmora/shell/TerminationSignals.h"

#include "tests/Velmora/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(TerminationSignals, TheEndWaitIsTheOneTheWindowGave) {
  testing::widgetApplication();
  TerminationSignals termination;
  ASSERT_TRUE(termination.installed());
  std::atomic<bool> ended = false;
  termination.setUnanswered([&] { ended = true; });
  int requests = 0;
  QObject::connect(&termination, &TerminationSignals::quitRequested, &termination, [&] {
    ++requests;
    termination.answered(0ms);
  });
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(testing::spinUntil([&] { return ended.load(); }, 60000)) << "the watching thread never ended it";
  EXPECT_EQ(requests, 1);
}

} // namespace
} // namespace velmora

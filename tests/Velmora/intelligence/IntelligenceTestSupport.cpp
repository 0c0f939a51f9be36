#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include "tests/support/TestApplication.h"

namespace velmora::testing {

namespace {

// One application object for the whole test program (no windows needed).
[[maybe_unused]] ::testing::Environment* const intelligenceQtEnvironment =
    velmora::testing::addApplicationEnvironment("test_intelligence");

} // namespace

} // namespace velmora::testing

// One application object for the whole test program (no windows needed).

#include "tests/support/TestApplication.h"

namespace {

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    velmora::testing::addApplicationEnvironment("test_tasks");

} // namespace

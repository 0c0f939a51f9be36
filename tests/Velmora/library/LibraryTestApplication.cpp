/*
 * Registers the shared test application environment during static initialisation, before tests
 * run.
 */
#include "tests/support/TestApplication.h"

namespace {
[[maybe_unused]] ::testing::Environment* const application =
    velmora::testing::addApplicationEnvironment("test_library");
} // namespace

/*
 * Registers a QApplication test environment during static initialisation, before the tests run.
 */
#include "tests/support/TestApplication.h"

#include <QApplication>

namespace {
[[maybe_unused]] ::testing::Environment* const application =
    velmora::testing::addApplicationEnvironment<QApplication>("test_library_page");
} // namespace

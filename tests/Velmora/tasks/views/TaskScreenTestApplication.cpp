// One widgets application for the whole test program (offscreen windows).

#include "tests/support/TestApplication.h"

#include <QApplication>

namespace {

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    velmora::testing::addApplicationEnvironment<QApplication>("test_task_screen");

} // namespace

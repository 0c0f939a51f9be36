// The task composing tests drive widgets: one QApplication for the program.
#include "tests/support/TestApplication.h"

#include <QApplication>

namespace {
[[maybe_unused]] const auto* const taskComposeApplication =
    velmora::testing::addApplicationEnvironment<QApplication>("test_task_compose");
} // namespace

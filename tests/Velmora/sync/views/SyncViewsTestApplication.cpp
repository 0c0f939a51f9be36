// The sync screens' tests run widgets: one QApplication for the program.
#include "tests/support/TestApplication.h"

#include <QApplication>

namespace {
[[maybe_unused]] const auto* const syncViewsApplication =
    velmora::testing::addApplicationEnvironment<QApplication>("test_sync_views");
} // namespace

// One QApplication for the whole test program, and the store tests'
// temporary library (for the live editor the key tests put a caret in).
// The widget application must exist before the store fixtures would make a
// plain one: it is registered first, in this file.
#include "tests/support/TestApplication.h"

#include <QApplication>

namespace {
[[maybe_unused]] const auto* const taskComposeApplication =
    velmora::testing::addApplicationEnvironment<QApplication>("test_task_compose");
} // namespace

#include "tests/Velmora/store/StoreTestSupport.cpp"

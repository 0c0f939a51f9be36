// One application object for the whole test program: the editor and popover
// tests of this folder draw widgets (offscreen).
#include "tests/support/TestApplication.h"

#include <QApplication>

namespace {

[[maybe_unused]] ::testing::Environment* const linksQtEnvironment =
    velmora::testing::addApplicationEnvironment<QApplication>("test_links");

} // namespace

// The store's test fixtures (temporary library, recording neighbours), after
// the widget application above so theirs is not the one made.
#include "tests/Velmora/store/StoreTestSupport.cpp"

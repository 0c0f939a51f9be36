// The store fixtures for the pickers' widget tests, compiled into this test
// program; the widget application exists before the store would make a
// plain one.
#include "tests/Velmora/editor/EditorTestSupport.h"

namespace {

class PickersWidgetEnvironment final : public ::testing::Environment {
public:
  void SetUp() override { velmora::testing::guiApplication(); }
};

[[maybe_unused]] ::testing::Environment* const pickersWidgetEnvironment =
    ::testing::AddGlobalTestEnvironment(new PickersWidgetEnvironment);

} // namespace

#include "tests/Velmora/store/StoreTestSupport.cpp"

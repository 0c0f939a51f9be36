// The store fixtures for the controls' widget tests, compiled into this test
// program; the widget application exists before the store would make a
// plain one.
#include "tests/Velmora/editor/EditorTestSupport.h"

namespace {

class ControlsWidgetEnvironment final : public ::testing::Environment {
public:
  void SetUp() override { velmora::testing::guiApplication(); }
};

[[maybe_unused]] ::testing::Environment* const controlsWidgetEnvironment =
    ::testing::AddGlobalTestEnvironment(new ControlsWidgetEnvironment);

} // namespace

#include "tests/Velmora/store/StoreTestSupport.cpp"

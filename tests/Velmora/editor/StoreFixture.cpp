// The store fixtures (a temporary library with its clock, timers and
// recording neighbours) for the live editor's tests, compiled into this test
// program. The widget application must exist before the store fixtures
// would make a plain one: this environment is registered first.
#include "EditorTestSupport.h"

namespace {

class WidgetEnvironment final : public ::testing::Environment {
public:
  void SetUp() override { velmora::testing::guiApplication(); }
};

[[maybe_unused]] ::testing::Environment* const widgetEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetEnvironment);

} // namespace

#include "tests/Velmora/store/StoreTestSupport.cpp"

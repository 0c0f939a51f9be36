// The blocks tests measure text and show widgets: the widget application
// exists before anything else would make a plain one.
#include "tests/Velmora/editor/EditorTestSupport.h"

namespace {

class BlocksWidgetEnvironment final : public ::testing::Environment {
public:
  void SetUp() override { velmora::testing::guiApplication(); }
};

[[maybe_unused]] ::testing::Environment* const blocksWidgetEnvironment =
    ::testing::AddGlobalTestEnvironment(new BlocksWidgetEnvironment);

} // namespace

#include "tests/Velmora/store/StoreTestSupport.cpp"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include <QCoreApplication>

#include <memory>

namespace velmora::testing {

namespace {

// One application object for the whole test program (no windows needed).
class IntelligenceQtEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    if (!QCoreApplication::instance()) application_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

private:
  int argc_ = 1;
  char name_[24] = "test_intelligence";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const intelligenceQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new IntelligenceQtEnvironment);

} // namespace

} // namespace velmora::testing

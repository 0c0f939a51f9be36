// One application object for the whole test program; the editor tests of
// this folder draw widgets (offscreen).
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DatesQtEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    if (!QCoreApplication::instance()) application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

private:
  int argc_ = 1;
  char name_[16] = "test_dates";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const datesQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new DatesQtEnvironment);

} // namespace

// The store's test fixtures (temporary library, recording neighbours), after
// the widget application above so theirs is not the one made.
#include "tests/Velmora/store/StoreTestSupport.cpp"

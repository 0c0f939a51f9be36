// One application object for a whole test program: made before the first test
// unless an environment registered earlier made one, gone after the last.
#pragma once

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora::testing {

template <typename Application>
class ApplicationEnvironment final : public ::testing::Environment {
public:
  // `name` is the program's name as the application sees it (argv[0]).
  explicit ApplicationEnvironment(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    if (!QCoreApplication::instance()) application_ = std::make_unique<Application>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

private:
  std::string name_;
  int argc_ = 1;
  // The application keeps these for its whole life.
  char* argv_[2] = {name_.data(), nullptr};
  std::unique_ptr<Application> application_;
};

// Registers the environment with GoogleTest, which owns it.
template <typename Application = QCoreApplication>
::testing::Environment* addApplicationEnvironment(std::string name) {
  return ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<Application>(std::move(name)));
}

} // namespace velmora::testing

// One running copy per library: a later launch hands over to the copy that
// listens (it says "ok" and raises its window), never to one that is ending;
// that launch waits for the ending copy and then holds the library itself, or
// after its patience opens the library without the guard rather than show
// nothing.
#include "Velmora/shell/SingleInstance.h"

#include "tests/Velmora/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A library folder of the test's own: its guard and socket are no other's.
QString someFolder() {
  return QStringLiteral("/tmp/single-instance-test/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A later launch, on a thread of its own while this one serves the first
// copy's events: its answer once it has one.
class LaterLaunch {
public:
  LaterLaunch(const QString& folder, std::chrono::milliseconds patience) {
    thread_.reset(QThread::create([this, folder, patience] {
      instance_ = std::make_unique<SingleInstance>(folder, patience);
      handedOver_ = instance_->handOverToRunning();
      listening_ = instance_->listening();
      done_ = true;
    }));
    thread_->start();
  }
  ~LaterLaunch() {
    thread_->wait();
    instance_.reset();
  }

  bool finished(int ms = 60000) {
    return testing::spinUntil([&] { return done_.load(); }, ms);
  }
  bool handedOver() const { return handedOver_; }
  bool listening() const { return listening_; }

private:
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<SingleInstance> instance_;
  std::atomic<bool> done_ = false;
  std::atomic<bool> handedOver_ = false;
  std::atomic<bool> listening_ = false;
};

class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_FALSE(first->handOverToRunning()) << "nobody held the library";
    ASSERT_TRUE(first->listening());
    QObject::connect(first.get(), &SingleInstance::raiseRequested, first.get(), [this] { ++raised; });
  }

  const QString folder = someFolder();
  std::unique_ptr<SingleInstance> first = std::make_unique<SingleInstance>(folder);
  int raised = 0;
};

TEST_F(SingleInstanceTest, ALaterLaunchHandsOverToTheRunningCopy) {
  LaterLaunch later(folder, 60s);
  ASSERT_TRUE(later.finished());
  EXPECT_TRUE(later.handedOver());
  EXPECT_TRUE(testing::spinUntil([&] { return raised == 1; }));
}

TEST_F(SingleInstanceTest, ACopyThatIsEndingTakesNoHandOverAndTheLaunchOpensTheLibraryItself) {
  first->refuseHandOvers();
  EXPECT_FALSE(first->listening());
  // The first copy neither answers nor ends within the launch's patience.
  LaterLaunch later(folder, 300ms);
  ASSERT_TRUE(later.finished());
  EXPECT_FALSE(later.handedOver());
  EXPECT_FALSE(later.listening()) << "it holds no guard";
  QCoreApplication::processEvents();
  EXPECT_EQ(raised, 0);
}

TEST_F(SingleInstanceTest, ALaunchWaitsForTheEndingCopyAndThenHoldsTheLibrary) {
  first->refuseHandOvers();
  LaterLaunch later(folder, 60s);
  // The first copy ends: its guard goes with it.
  first.reset();
  ASSERT_TRUE(later.finished());
  EXPECT_FALSE(later.handedOver());
  EXPECT_TRUE(later.listening()) << "it holds the guard and listens";
}

TEST_F(SingleInstanceTest, ACancelledQuitTakesHandOversAgain) {
  first->refuseHandOvers();
  first->acceptHandOvers();
  EXPECT_TRUE(first->listening());
  LaterLaunch later(folder, 60s);
  ASSERT_TRUE(later.finished());
  EXPECT_TRUE(later.handedOver());
  EXPECT_TRUE(testing::spinUntil([&] { return raised == 1; }));
}

} // namespace
} // namespace velmora

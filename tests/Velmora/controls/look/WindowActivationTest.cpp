// A window whose activation changes is drawn again whole: a child that reads
// the activation as it paints (a list's row drawn by a delegate) shows the
// window's state, never the one before a question took the activation.
#include "Velmora/controls/look/WindowActivation.h"

#include "LookTestApplication.h"

#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velmora::testing {
namespace {

// Records whether its window was active at each paint.
class ReadsActivation final : public QWidget {
public:
  using QWidget::QWidget;
  std::vector<bool> activeAtPaint;

protected:
  void paintEvent(QPaintEvent*) override { activeAtPaint.push_back(isActiveWindow()); }
};

bool spin(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

TEST(WindowActivation, AWindowIsDrawnAgainWholeAsItsActivationChanges) {
  QApplication& application = lookApplication();
  repaintWindowsOnActivation(application);
  repaintWindowsOnActivation(application);
  QWidget window;
  window.resize(200, 100);
  auto* row = new ReadsActivation(&window);
  row->setGeometry(10, 10, 120, 30);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(spin([&] { return window.isActiveWindow() && !row->activeAtPaint.empty(); }));

  QWidget question;
  question.resize(100, 50);
  question.show();
  for (QWidget* active : {&question, &window}) {
    row->activeAtPaint.clear();
    QApplication::setActiveWindow(active);
    const bool expected = active == &window;
    ASSERT_TRUE(spin([&] { return !row->activeAtPaint.empty(); })) << "not drawn again, active: " << expected;
    EXPECT_EQ(row->activeAtPaint.back(), expected);
  }
}

} // namespace
} // namespace velmora::testing

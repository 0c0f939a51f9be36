/*
 * Checks that queued work runs from the event loop after a widget's next repaint, or at a time
 * limit when no paint comes. A widget that counts its paints gives the evidence: the first test
 * compares the count at the run with the count before, the second expects it to stay zero.
 */
#include "ShellTestSupport.h"

#include "Velmora/shell/AfterFirstPaint.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class CountedPaints final : public QWidget {
public:
  int paints = 0;

protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(AfterFirstPaint, WorkWaitsForTheWindowsNextRepaintAndRunsOnce) {
  testing::widgetApplication();
  CountedPaints window;
  window.resize(200, 100);
  window.show();
  ASSERT_TRUE(testing::spinUntil([&] { return window.paints > 0; }));
  const int paintsBefore = window.paints;

  // The 60-second limit keeps the timeout from standing in for the repaint. The QPointer turns
  // null when the object is deleted, which is how its end is seen below.
  QPointer<AfterFirstPaint> after = new AfterFirstPaint(&window, std::chrono::seconds(60));
  int runs = 0, paintsAtRun = -1;
  after->add([&] {
    ++runs;
    paintsAtRun = window.paints;
  });
  after->add([&] { ++runs; });
  window.update();
  EXPECT_EQ(runs, 0) << "the work runs from the event loop, never at once";

  ASSERT_TRUE(testing::spinUntil([&] { return runs == 2; }));
  EXPECT_GT(paintsAtRun, paintsBefore) << "the work ran before the window repainted";
  testing::deliverQueued();
  EXPECT_TRUE(after.isNull());
  window.update();
  // The result is not asserted: the wait gives a further repaint the chance to run the work again,
  // which would push runs past 2.
  testing::spinUntil([&] { return window.paints > paintsAtRun + 1; }, 500);
  EXPECT_EQ(runs, 2);
}

TEST(AfterFirstPaint, AWindowThatIsNeverPaintedGetsTheWorkAtTheLimit) {
  testing::widgetApplication();
  CountedPaints hidden;
  auto* after = new AfterFirstPaint(&hidden, std::chrono::milliseconds(20));
  bool ran = false;
  after->add([&] { ran = true; });
  EXPECT_TRUE(testing::spinUntil([&] { return ran; }));
  EXPECT_EQ(hidden.paints, 0);
}

} // namespace
} // namespace velmora

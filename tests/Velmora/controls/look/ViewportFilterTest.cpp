// An object's filter on a viewport: it goes when the object starts tearing
// down, before the object's other members, whichever of the two goes first.
#include "Velmora/controls/look/ViewportFilter.h"

#include "LookTestApplication.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

QApplication& application() {
  return testing::lookApplication();
}

// A widget on the viewport that its holder deletes as a member: going, it
// tells the viewport (a child removed), which tells any filter still on it.
struct ChildOnViewport {
  explicit ChildOnViewport(QWidget& viewport) : widget(new QWidget(&viewport)) {}
  ~ChildOnViewport() { delete widget.data(); }
  QPointer<QWidget> widget;
};

// Counts the viewport's events, and those that reach it once its
// destructor began.
class Watcher final : public QObject {
public:
  Watcher(QWidget& viewport, int& seen, int& late)
      : viewport_(&viewport), seen_(seen), late_(late), child_(viewport), filter_(*this, viewport) {}
  ~Watcher() override { tearingDown_ = true; }

  ViewportFilter& filter() { return filter_; }
  void watch(QWidget& viewport) {
    viewport_ = &viewport;
    filter_.install(*this, viewport);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == viewport_) ++(tearingDown_ ? late_ : seen_);
    return QObject::eventFilter(watched, event);
  }

private:
  QObject* viewport_; // compared as an address only
  int& seen_;
  int& late_;
  bool tearingDown_ = false;
  ChildOnViewport child_;
  ViewportFilter filter_;
};

void poke(QWidget& viewport) {
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&viewport, &event);
}

TEST(ViewportFilter, TheOwnerGoingTakesItsFilterOutBeforeItsMembersGo) {
  application();
  QWidget viewport;
  int seen = 0;
  int late = 0;
  {
    Watcher watcher(viewport, seen, late);
    poke(viewport);
    EXPECT_EQ(seen, 1);
  }
  EXPECT_EQ(late, 0) << "the viewport reached its filter while the filter was being destroyed";
  poke(viewport);
  EXPECT_EQ(seen, 1);
}

TEST(ViewportFilter, TheViewportGoingFirstLeavesNothingToRemove) {
  application();
  int seen = 0;
  int late = 0;
  auto viewport = std::make_unique<QWidget>();
  Watcher watcher(*viewport, seen, late);
  viewport.reset();
  EXPECT_EQ(watcher.filter().viewport(), nullptr);
  EXPECT_FALSE(watcher.filter().watches(nullptr));
  // The watcher goes at the end of the test, asking nothing of the viewport.
}

TEST(ViewportFilter, AViewSayingItTearsDownTakesTheFilterOut) {
  application();
  QWidget view;
  auto* viewport = new QWidget(&view);
  int seen = 0;
  int late = 0;
  Watcher watcher(*viewport, seen, late);
  watcher.filter().removeWhen(&view, &QObject::objectNameChanged);
  view.setObjectName(QStringLiteral("tearing down"));
  EXPECT_EQ(watcher.filter().viewport(), nullptr);
  poke(*viewport);
  EXPECT_EQ(seen, 0);
}

TEST(ViewportFilter, InstallingAgainMovesTheFilter) {
  application();
  QWidget first;
  QWidget second;
  int seen = 0;
  int late = 0;
  Watcher watcher(first, seen, late);
  watcher.watch(second);
  poke(first);
  EXPECT_EQ(seen, 0);
  poke(second);
  EXPECT_EQ(seen, 1);
}

} // namespace
} // namespace velmora

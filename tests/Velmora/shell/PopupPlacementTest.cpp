// The one rule every pop-up is placed by: inside the window's content area
// (never over a main window's menu bar), below its anchor, above it when
// there is no room below.
#include "ShellTestSupport.h"

#include "Velmora/controls/PopoverAnchor.h"
#include "Velmora/controls/look/PopupPlacement.h"

#include <QMainWindow>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PopupPlacement, BelowAboveOrInsideTheArea) {
  const QRect area(8, 40, 800, 500); // y 40 … 540
  struct Case {
    const char* name;
    QRect anchor;
    QSize size;
    int x;
    QRect expected;
  };
  const Case cases[] = {
      {"room below", QRect(100, 100, 50, 20), QSize(200, 300), 100, QRect(100, 126, 200, 300)},
      {"no room below, more above", QRect(100, 450, 50, 20), QSize(200, 300), 100, QRect(100, 144, 200, 300)},
      {"exactly fits below", QRect(100, 200, 50, 20), QSize(200, 314), 100, QRect(100, 226, 200, 314)},
      {"neither side: inside, over the anchor", QRect(100, 250, 50, 20), QSize(200, 400), 100,
       QRect(100, 140, 200, 400)},
      {"past the right edge", QRect(700, 100, 50, 20), QSize(200, 100), 700, QRect(608, 126, 200, 100)},
      {"past the left edge", QRect(10, 100, 50, 20), QSize(200, 100), -60, QRect(8, 126, 200, 100)},
      {"larger than the area", QRect(100, 100, 50, 20), QSize(900, 600), 0, QRect(8, 40, 800, 500)},
  };
  for (const Case& c : cases) EXPECT_EQ(PopupPlacement::beside(c.anchor, c.size, area, 6, c.x), c.expected) << c.name;
}

// A pop-up measured again (its results arrived, a message appeared) keeps
// its side while it fits there and turns only when it no longer does.
TEST(PopupPlacement, AGrownPopUpKeepsItsSideWhileItFits) {
  const QRect area(8, 40, 800, 500);    // y 40 … 540
  const QRect middle(100, 300, 50, 20); // 214 below (326 … 540), 254 above
  struct Case {
    const char* name;
    QRect anchor;
    QSize size;
    std::optional<bool> before;
    bool above;
  };
  const Case cases[] = {
      {"first placed, fits below", middle, QSize(200, 120), std::nullopt, false},
      {"first placed, too tall below, more above", middle, QSize(200, 240), std::nullopt, true},
      {"below, still fits", middle, QSize(200, 214), false, false},
      {"below, grown past the bottom: turns above", middle, QSize(200, 215), false, true},
      {"above, shrunk: stays above", middle, QSize(200, 60), true, true},
      {"above, grown past the top: more room above still", middle, QSize(200, 300), true, true},
      {"above, grown past the top with more room below: turns", QRect(100, 200, 50, 20), QSize(200, 250), true, false},
      {"below, too tall for either side, more below", QRect(100, 100, 50, 20), QSize(200, 450), false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PopupPlacement::standsAbove(c.anchor, c.size, area, 6, c.before), c.above) << c.name;
}

// A pop-up asking for more than either side of its button has takes the
// larger side's room and scrolls, so the button stays in view; one whose
// content can't be made that short still stands over it, inside the window.
TEST(PopupPlacement, APopoverTooTallForEitherSideKeepsClearOfItsButton) {
  testing::widgetApplication();
  class Panel final : public QWidget {
  public:
    Panel(int least, QWidget* parent) : QWidget(parent), least_(least) {}
    QSize sizeHint() const override { return {200, 500}; }
    QSize minimumSizeHint() const override { return {200, least_}; }

  private:
    int least_;
  };
  QWidget window;
  window.resize(600, 400); // the area: y 8 … 392
  auto* button = new QWidget(&window);
  button->setGeometry(100, 150, 80, 30); // 206 below, 136 above
  window.show();
  testing::deliverQueued();
  struct Case {
    const char* name;
    int least;
    QRect frame;
  };
  const Case cases[] = {
      {"scrolling content: the room below", 80, QRect(39, 186, 200, 206)},
      {"content no shorter than 300: over the button", 300, QRect(39, 92, 200, 300)},
  };
  for (const Case& c : cases) {
    auto* panel = new Panel(c.least, &window);
    auto* anchor = new PopoverAnchor(*panel, *button, std::nullopt, 6);
    anchor->place();
    panel->show();
    testing::deliverQueued();
    EXPECT_EQ(panel->geometry(), c.frame) << c.name;
    EXPECT_TRUE(PopupPlacement::bounds(window).contains(panel->geometry())) << c.name;
    delete panel;
  }
}

TEST(PopupPlacement, TheAreaIsTheContentBelowTheMenuBar) {
  testing::widgetApplication();
  QMainWindow main;
  main.menuBar()->addMenu(QStringLiteral("File"));
  auto* content = new QWidget;
  main.setCentralWidget(content);
  main.resize(900, 600);
  main.show();
  testing::deliverQueued();
  ASSERT_GT(content->geometry().top(), 0);
  auto* inner = new QWidget(content);
  EXPECT_EQ(PopupPlacement::bounds(*inner), content->geometry().adjusted(8, 8, -8, -8));
  EXPECT_EQ(PopupPlacement::screenBounds(*inner),
            content->geometry().adjusted(8, 8, -8, -8).translated(main.mapToGlobal(QPoint(0, 0))));
  QWidget plain;
  plain.resize(400, 300);
  EXPECT_EQ(PopupPlacement::bounds(plain), QRect(8, 8, 384, 284));
}

} // namespace
} // namespace velmora

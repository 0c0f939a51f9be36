/*
 * Checks floating surfaces at three levels: the look as plain values, the laid-out geometry of
 * shown widgets, and the pixels and mouse presses a user would meet. Tests that build widgets call
 * widgetApplication() first, since Qt needs an application object before any QWidget. Sizes are
 * worked out from margins, spacing and fixed-size boxes, while painting is judged by grabbing a
 * widget into an image and reading single pixels. The bar's shadow is a separate widget beside the
 * bar under the same parent, so its visibility, position, parent and lifetime are followed through
 * each change to the bar.
 */
#include "ShellTestSupport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/FloatingControlBar.h"
#include "Velmora/controls/ShellLook.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/FloatingContentView.h"
#include "Velmora/shell/WindowActionGroup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// A box made without a parent has no owner until a layout takes it in, so callers add it to one
// straight away.
QWidget* fixedBox(QSize size, QWidget* parent = nullptr) {
  auto* box = new QWidget(parent);
  box->setFixedSize(size);
  return box;
}

// The grab draws the children too, so a page's pixels include the bar and shadow over it. The
// point counts image pixels, which match widget coordinates at a scale of 1.
QColor pixelAt(QWidget& widget, QPoint point) {
  return widget.grab().toImage().pixelColor(point);
}

TEST(FloatingControlBar, LookPerAppearanceAndContrast) {
  struct Case {
    Appearance appearance;
    bool increasedContrast;
    QColor background;
    double outlineOpacity;
  };
  // Appearance alone picks the background and contrast alone picks the outline's opacity; the
  // shadow and the measures below hold for all four pairs.
  const Case cases[] = {
      {Appearance::light, false, QColor(255, 255, 255), 0.06},
      {Appearance::light, true, QColor(255, 255, 255), 0.35},
      {Appearance::dark, false, QColor(55, 55, 55), 0.06},
      {Appearance::dark, true, QColor(55, 55, 55), 0.35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dark " << (c.appearance == Appearance::dark) << " contrast "
                                      << c.increasedContrast);
    const FloatingBarLook look = floatingBarLook(c.appearance, c.increasedContrast);
    EXPECT_EQ(look.background, c.background);
    // rgb() leaves the opacity out, so the colour is compared here and the alpha on its own next.
    // The 0.002 allows for 8-bit rounding: 0.06 becomes 15/255, about 0.0588.
    EXPECT_EQ(look.outline.rgb(), primaryLabelColor(c.appearance).rgb());
    EXPECT_NEAR(look.outline.alphaF(), c.outlineOpacity, 0.002);
    EXPECT_EQ(look.shadow.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(look.shadow.alphaF(), 0.09, 0.002);
    EXPECT_EQ(look.shadowBlur, 12);
    EXPECT_EQ(look.shadowOffset, QPoint(0, 4));
    EXPECT_EQ(look.cornerRadius, 14);
    EXPECT_EQ(look.contentMargin, 4);
  }
}

TEST(FloatingSurfaces, BarAndActionGroupKeepTheirMargins) {
  testing::widgetApplication();
  FloatingControlBar bar(Appearance::light);
  QWidget* inBar = fixedBox({40, 20});
  bar.row()->addWidget(inBar);
  bar.adjustSize();
  bar.show();
  // The margin of 4 counts on both sides: 40 + 8 by 20 + 8.
  EXPECT_EQ(bar.size(), QSize(48, 28));
  EXPECT_EQ(inBar->geometry(), QRect(4, 4, 40, 20));

  WindowActionGroup group;
  QWidget* first = fixedBox({30, 24});
  QWidget* second = fixedBox({30, 24});
  group.row()->setSpacing(4);
  group.row()->addWidget(first);
  group.row()->addWidget(second);
  group.adjustSize();
  group.show();
  EXPECT_EQ(group.size(), QSize(3 + 30 + 4 + 30 + 3, 30));
  EXPECT_EQ(first->geometry().topLeft(), QPoint(3, 3));
  // The second box starts after the margin, the first box and the spacing: 3 + 30 + 4 = 37.
  EXPECT_EQ(second->geometry().topLeft(), QPoint(37, 3));
}

// A bar over a grey page: its plate, its outline and the shadow below it.
TEST(FloatingControlBar, PaintsPlateOutlineAndShadowBelow) {
  testing::widgetApplication();
  QWidget page;
  page.resize(240, 140);
  const QColor grey(200, 200, 200);
  fillBackground(&page, grey);
  auto* bar = new FloatingControlBar(Appearance::light, &page);
  bar->setGeometry(60, 40, 120, 40);
  page.show();

  EXPECT_EQ(pixelAt(page, {120, 60}), QColor(255, 255, 255)) << "the floating colour inside";
  // Top edge, away from the corners: white under black at 0.06, then 0.35.
  EXPECT_NEAR(pixelAt(page, {120, 40}).red(), 240, 3);
  // The same pixel is grabbed again with no resize or new show, so the setter alone must change
  // what is painted: 255 × 0.65 is about 166.
  bar->setIncreasedContrast(true);
  EXPECT_NEAR(pixelAt(page, {120, 40}).red(), 166, 3);

  // The bar covers rows 40 to 79, so row 86 is 7 below it and row 35 is 5 above. The lower pixel
  // is farther away and must still be darker, which an evenly spread shadow would not give.
  const int justBelow = pixelAt(page, {120, 86}).red();
  const int justAbove = pixelAt(page, {120, 35}).red();
  EXPECT_LT(justBelow, grey.red() - 3) << "the shadow shows below the bar";
  EXPECT_LT(justBelow, justAbove) << "and is offset downwards";
  EXPECT_EQ(pixelAt(page, {120, 110}), grey) << "and fades out within its reach";
  EXPECT_EQ(pixelAt(page, {20, 60}), grey);
}

TEST(FloatingControlBar, ShadowFollowsTheBarAndTakesNoClicks) {
  testing::widgetApplication();
  QWidget page;
  page.resize(300, 200);
  // Made before the bar and as large as the page, so it lies beneath everything and is what a
  // click should reach wherever nothing else takes it.
  auto* below = new QWidget(&page);
  below->setGeometry(page.rect());

  // Hidden before the page is shown: no shadow either.
  auto* bar = new FloatingControlBar(Appearance::light, &page);
  bar->setGeometry(50, 50, 100, 36);
  bar->hide();
  page.show();
  QWidget* shadow = bar->shadow();
  ASSERT_NE(shadow, nullptr);
  EXPECT_FALSE(shadow->isVisible());

  bar->show();
  EXPECT_TRUE(shadow->isVisible());
  EXPECT_TRUE(shadow->geometry().contains(bar->geometry()));
  EXPECT_GT(shadow->geometry().bottom(), bar->geometry().bottom() + 4);

  bar->move(120, 100);
  EXPECT_TRUE(shadow->geometry().contains(bar->geometry()));
  // Around the plate, the content beneath gets the pointer and the clicks.
  const QPoint underShadow(bar->geometry().center().x(), bar->geometry().bottom() + 6);
  // Without this the next check could pass at a point the shadow never covered.
  ASSERT_TRUE(shadow->geometry().contains(underShadow));
  EXPECT_EQ(page.childAt(underShadow), below);
  EXPECT_EQ(page.childAt(bar->geometry().center()), bar);

  QWidget other;
  // The shadow is the bar's sibling, not its child, so Qt does not carry it along. setParent()
  // also hides the bar, hence the show() after it returns.
  bar->setParent(&other);
  EXPECT_EQ(shadow->parentWidget(), &other);
  bar->setParent(&page);
  bar->show();
  EXPECT_TRUE(shadow->isVisible());

  // The page still lives when the bar is deleted, so a null pointer here means the shadow went
  // with the bar and did not wait for its parent.
  const QPointer<QWidget> watched(shadow);
  delete bar;
  EXPECT_TRUE(watched.isNull());
}

TEST(FloatingContentView, RepaintsInTheNewFloatingColour) {
  testing::widgetApplication();
  FloatingContentView view(Appearance::light);
  view.resize(50, 30);
  view.show();
  EXPECT_EQ(pixelAt(view, {0, 0}), QColor(255, 255, 255));
  view.setAppearance(Appearance::dark);
  EXPECT_EQ(pixelAt(view, {49, 29}), QColor(55, 55, 55));
  view.setAppearance(Appearance::light);
  EXPECT_EQ(pixelAt(view, {25, 15}), QColor(255, 255, 255));

  // The stack twin: the floating colour between and around its items.
  FloatingContentStack stack(QBoxLayout::LeftToRight, Appearance::dark);
  stack.stack()->setContentsMargins(5, 5, 5, 5);
  stack.stack()->setSpacing(3);
  QWidget* first = fixedBox({20, 20});
  stack.stack()->addWidget(first);
  stack.stack()->addWidget(fixedBox({20, 20}));
  stack.adjustSize();
  stack.show();
  EXPECT_EQ(stack.size(), QSize(5 + 20 + 3 + 20 + 5, 30));
  EXPECT_EQ(first->geometry().topLeft(), QPoint(5, 5));
  // The boxes cover x 5 to 24 and 28 to 47, so x 26 falls in the gap, and y 2 in the top margin.
  EXPECT_EQ(pixelAt(stack, {26, 2}), QColor(55, 55, 55));
}

// A control laid over an editor shows the arrow while the editor keeps its
// I-beam; the bar's plate does not pass clicks on to the editor.
TEST(ControlPointer, ControlsOverAnEditorShowTheArrow) {
  testing::widgetApplication();
  QTextEdit editor;
  editor.resize(400, 300);
  editor.setPlainText(QStringLiteral("Some text to click into"));
  // The I-beam belongs to the viewport, and a child with no cursor of its own inherits its
  // parent's, so the controls are placed there to put that to the test.
  QWidget* text = editor.viewport();

  auto* button = ControlButton::quiet(QIcon(), QStringLiteral("More"), text);
  button->move(10, 10);
  auto* bar = new FloatingControlBar(Appearance::light, text);
  auto* label = new QLabel(QStringLiteral("100%"));
  bar->row()->addWidget(label);
  bar->adjustSize();
  bar->move(100, 100);
  editor.show();

  EXPECT_EQ(text->cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor) << "inherited from the bar, not the editor";

  // Qt offers a mouse press that a widget ignores to its parent, so a press the bar let through
  // would be counted at the viewport. Returning false leaves the events to run their course.
  struct PressCounter : QObject {
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress) ++presses;
      return false;
    }
  } counter;
  text->installEventFilter(&counter);
  // x = 2 lies within the bar's margin of 4, so the press lands on the plate and not on the label.
  const QPointF onPlate(2, bar->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, onPlate, bar->mapToGlobal(onPlate), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &press);
  EXPECT_EQ(counter.presses, 0);
}

} // namespace
} // namespace velmora

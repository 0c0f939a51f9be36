// The self-drawn button and the filter field as a person meets them: hover
// fades in and out (at once with reduced motion, or when the button stops
// being live), a count keeps its width as its digits change, and with
// increased contrast the filter field is outlined.
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/ControlAccessibility.h"
#include "Velmora/controls/look/ControlSurface.h"

#include "tests/Velmora/controls/ControlsApplication.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Made first, so the application is there before any widget.
struct ApplicationReady {
  ApplicationReady() { controlsApplication(); }
};

struct ButtonWindow {
  explicit ButtonWindow(ControlAccessibility settings = {}) {
    setControlAccessibility(window, settings);
    button = ControlButton::toolbarAction(QStringLiteral("Retry"), ControlEmphasis::quiet, false, &window);
    window.resize(200, 80);
    window.show();
    // The platform's own activation and exposure of the shown window come
    // first, so none of them comes in the middle of a test.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    spinUntil([&] { return window.isActiveWindow(); });
  }
  void enter() {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &event);
  }
  void leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(button, &event);
  }
  double hoveredFill() const {
    SurfaceInput input;
    input.hovered = true;
    return surfaceLook(input).fill.alphaF();
  }

  ApplicationReady ready;
  QWidget window;
  ControlButton* button = nullptr;
};

TEST(ControlButton, HoverFadesInAndOut) {
  ButtonWindow w;
  ASSERT_TRUE(w.window.isActiveWindow());
  EXPECT_EQ(w.button->currentLook().fill.alphaF(), 0);
  w.enter();
  EXPECT_LT(w.button->hoverProgress(), 1) << "the hover look comes over time";
  EXPECT_LT(w.button->currentLook().fill.alphaF(), w.hoveredFill());
  ASSERT_TRUE(spinUntil([&] { return w.button->hoverProgress() >= 1; })) << "hover never came in full";
  EXPECT_NEAR(w.button->currentLook().fill.alphaF(), w.hoveredFill(), 0.002);
  w.leave();
  EXPECT_GT(w.button->hoverProgress(), 0) << "and goes over time";
  ASSERT_TRUE(spinUntil([&] { return w.button->hoverProgress() <= 0; })) << "hover never went";
  EXPECT_EQ(w.button->currentLook().fill.alphaF(), 0);
}

TEST(ControlButton, WithReducedMotionOrWhenNoLongerLiveHoverChangesAtOnce) {
  {
    ButtonWindow still({false, true});
    ASSERT_TRUE(still.window.isActiveWindow());
    still.enter();
    EXPECT_EQ(still.button->hoverProgress(), 1);
    still.leave();
    EXPECT_EQ(still.button->hoverProgress(), 0);
  }
  ButtonWindow w;
  ASSERT_TRUE(w.window.isActiveWindow());
  w.enter();
  ASSERT_TRUE(spinUntil([&] { return w.button->hoverProgress() >= 1; }));
  // Disabled while hovered: the hover look goes at once.
  w.button->setEnabled(false);
  EXPECT_EQ(w.button->hoverProgress(), 0);
}

// The button's paints, each with whether its window was active then and
// how many activation changes the button had heard of before it.
class PaintWatch final : public QObject {
public:
  explicit PaintWatch(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }

  // A paint came after the last change the button heard of: a paint queued
  // before a change and delivered before it does not count.
  bool paintedSinceTheLastChange() const { return !paints_.empty() && paints_.back().changes == changes_; }
  bool lastPaintActive() const { return paints_.back().active; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &widget_) return false;
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) ++changes_;
    if (event->type() == QEvent::Paint) paints_.push_back({changes_, widget_.isActiveWindow()});
    return false;
  }

private:
  struct Paint {
    int changes = 0;
    bool active = false;
  };
  QWidget& widget_;
  int changes_ = 0;
  std::vector<Paint> paints_;
};

// Another window taking the activation (a question over this one) and
// giving it back: the button is drawn again each time, so it never stays
// drawn as in an inactive window once its window is active again.
TEST(ControlButton, ItIsDrawnAgainAsItsWindowLosesAndRegainsTheActivation) {
  ButtonWindow w;
  ASSERT_TRUE(w.window.isActiveWindow());
  PaintWatch watch(*w.button);
  QWidget question;
  question.resize(120, 60);
  question.show();
  // The platform gives the question the activation as it shows; nothing of
  // the showing is left to come after the changes below.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
  QApplication::setActiveWindow(&question);
  ASSERT_TRUE(spinUntil([&] { return !w.window.isActiveWindow() && watch.paintedSinceTheLastChange(); }))
      << "not drawn as inactive";
  EXPECT_FALSE(watch.lastPaintActive());
  QApplication::setActiveWindow(&w.window);
  ASSERT_TRUE(spinUntil([&] { return w.window.isActiveWindow() && watch.paintedSinceTheLastChange(); }))
      << "still drawn as inactive";
  EXPECT_TRUE(watch.lastPaintActive());
  EXPECT_TRUE(w.button->currentLook() == surfaceLook(SurfaceInput{})) << "the look of a live button";
}

// The ring shows where Tab put the keyboard: not on a button the keyboard
// came to on its own (the field that had it was hidden, as when a page is
// switched by a click), and not after a click, until Tab is pressed again.
TEST(ControlButton, TheFocusRingShowsOnlyWhileMovingWithTab) {
  controlsApplication();
  QWidget window;
  auto* field = new QLineEdit(&window);
  ControlButton* first =
      ControlButton::toolbarAction(QStringLiteral("General"), ControlEmphasis::quiet, false, &window);
  ControlButton* second =
      ControlButton::toolbarAction(QStringLiteral("Account"), ControlEmphasis::quiet, false, &window);
  first->move(0, 40);
  second->move(100, 40);
  window.resize(240, 90);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(spinUntil([&] { return window.isActiveWindow(); }));
  field->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }));

  field->hide();
  ASSERT_TRUE(first->hasFocus()) << "the keyboard passed on by itself";
  EXPECT_FALSE(first->currentLook().focusRing);

  QTest::keyClick(first, Qt::Key_Tab);
  ASSERT_TRUE(second->hasFocus());
  EXPECT_TRUE(second->currentLook().focusRing) << "moved there with Tab";

  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_TRUE(second->hasFocus()) << "a click does not take the keyboard";
  EXPECT_FALSE(second->currentLook().focusRing) << "nor does the ring stay after it";
  QTest::keyClick(second, Qt::Key_Backtab);
  EXPECT_TRUE(first->hasFocus());
  EXPECT_TRUE(first->currentLook().focusRing);
}

// A count set in digits of equal width keeps its width, and so its place,
// as it goes from 11 to 88.
TEST(ControlButton, ACountKeepsItsWidthAsItsDigitsChange) {
  controlsApplication();
  ControlButton::Style style;
  style.tabularDigits = true;
  ControlButton count(style);
  count.setText(QStringLiteral("11 suggestions"));
  const QSize eleven = count.sizeHint();
  count.setText(QStringLiteral("88 suggestions"));
  EXPECT_EQ(count.sizeHint(), eleven);
}

TEST(PageFilterField, ItsBorderFollowsEditingAndContrast) {
  const QColor focus(0, 122, 255);
  struct Case {
    const char* name;
    bool editing;
    bool active;
    bool contrast;
    std::optional<FilterBorder> border;
  };
  const Case cases[] = {
      {"at rest", false, true, false, std::nullopt},
      {"edited", true, true, false, FilterBorder{focus, 2}},
      {"edited with contrast", true, true, true, FilterBorder{focus, 2}},
      {"at rest with contrast", false, true, true, FilterBorder{separatorColor(Appearance::light), 1}},
      {"edited in an inactive window, with contrast", true, false, true,
       FilterBorder{separatorColor(Appearance::light), 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pageFilterBorder(c.editing, c.active, true, c.contrast, Appearance::light, focus), c.border) << c.name;
  EXPECT_EQ(pageFilterBorder(true, true, false, false, Appearance::light, focus), std::nullopt) << "disabled";
}

// With the window's increased contrast the field is outlined where it is
// otherwise only its inset plate.
TEST(PageFilterField, IncreasedContrastOutlinesIt) {
  controlsApplication();
  const auto edgeOf = [](bool contrast) {
    QWidget window;
    setControlAccessibility(window, {contrast, false});
    auto* field = new PageFilterField(QStringLiteral("Filter"), QStringLiteral("Filter"), Appearance::light, &window);
    field->resize(220, 32);
    window.resize(240, 40);
    window.show();
    return field->grab().toImage().pixelColor(110, 1);
  };
  const QColor plain = edgeOf(false);
  const QColor outlined = edgeOf(true);
  EXPECT_LT(outlined.lightness(), plain.lightness()) << "the top edge is drawn with contrast";
}

} // namespace
} // namespace velmora::testing

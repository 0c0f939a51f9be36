// The editor's control button: press, drag and cancel; the disabled and the
// right-clicked button; hover that follows the pointer and the windows'
// activation; and the checklist glyph's pixels.
#include "ShellTestSupport.h"

#include "Velmora/controls/look/ChecklistGlyph.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/EditorControlButton.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using testing::widgetApplication;

// A shown window holding one drag-capable button, with counters its callbacks raise. The callbacks
// capture this object's address, so a Handle must stay where it was built.
struct Handle {
  // The comma runs widgetApplication() before the window is made, since a QWidget may only be
  // created once a QApplication exists.
  std::unique_ptr<QWidget> window = (widgetApplication(), std::make_unique<QWidget>());
  // Owned by the window as its Qt child, so nothing here deletes it.
  EditorControlButton* button = nullptr;
  int drags = 0;
  int ended = 0;
  int clicks = 0;

  Handle() {
    window->resize(200, 100);
    button = new EditorControlButton(window.get());
    button->setGeometry(10, 10, 30, 30);
    // Having this callback set is what makes a press drag-capable; the test of an ordinary button
    // clears it again.
    button->beginBlockDrag = [this](const QMouseEvent&) { ++drags; };
    button->pointerInteractionEnded = [this] { ++ended; };
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { ++clicks; });
    window->show();
  }

  // Takes a point in the button's own coordinates and derives the window and screen positions from
  // it. The event goes straight to the button, so a point outside it, such as (45, 10) on a button
  // 30 wide, still arrives, as it would while a real press holds the mouse.
  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton pressed = Qt::LeftButton) {
    // Qt reports the buttons still down after the event: none after a release, the pressed one
    // during a press or a move. A move also names no button as its cause.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(pressed);
    QMouseEvent event(type, at, button->mapTo(window.get(), at), button->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : pressed, held, Qt::NoModifier);
    QApplication::sendEvent(button, &event);
  }
};

// The threshold is the straight-line distance from the press, and reaching it is enough: 3.9 still
// clicks, exactly 4 drags, and (3, 3) drags at about 4.24 although neither axis reaches 4. In the
// last case only the release is far away, which gives neither a click nor a drag.
TEST(EditorControlButton, APressThatMovesFourPointsIsADragAndNeverAClick) {
  struct Case {
    const char* name;
    QPointF moveTo;
    QPointF releaseAt;
    int clicks;
    int drags;
  };
  const QPointF press(10, 10);
  const std::vector<Case> cases{
      {"3.9 points, released inside", press + QPointF(3.9, 0), press + QPointF(3.9, 0), 1, 0},
      {"4 points", press + QPointF(0, 4), press + QPointF(0, 4), 0, 1},
      {"diagonally past 4", press + QPointF(3, 3), press + QPointF(3, 3), 0, 1},
      {"released outside", press, QPointF(45, 10), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new button for each case, so the counters start at zero and no gesture carries over.
    Handle handle;
    handle.mouse(QEvent::MouseButtonPress, press);
    EXPECT_TRUE(handle.button->tracking());
    EXPECT_TRUE(handle.button->isDown());
    handle.mouse(QEvent::MouseMove, c.moveTo);
    handle.mouse(QEvent::MouseButtonRelease, c.releaseAt);
    EXPECT_EQ(handle.clicks, c.clicks);
    EXPECT_EQ(handle.drags, c.drags);
    EXPECT_FALSE(handle.button->tracking());
    EXPECT_FALSE(handle.button->isDown());
    EXPECT_EQ(handle.ended, 0) << "a drag-capable press never reports an ordinary one";
  }
}

// The keys are sent to another widget, not to the button: while a press is tracked, the button has
// to catch keys wherever the focus is.
TEST(EditorControlButton, EscapeCancelsTheGestureAndOtherKeysAreSwallowed) {
  Handle handle;
  auto* field = new QWidget(handle.window.get());
  field->setFocusPolicy(Qt::StrongFocus);
  int fieldKeys = 0;
  struct Counter : QObject {
    int* keys;
    explicit Counter(int* k) : keys(k) {}
    // Only counts, and returns false so the key goes on to the field. A count of zero therefore
    // means the key was taken before the field's own filters ran.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress) ++*keys;
      return false;
    }
  } counter(&fieldKeys);
  field->installEventFilter(&counter);

  handle.mouse(QEvent::MouseButtonPress, {10, 10});
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(field, &letter);
  EXPECT_EQ(fieldKeys, 0);
  EXPECT_TRUE(handle.button->tracking());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(field, &escape);
  EXPECT_FALSE(handle.button->tracking());
  EXPECT_FALSE(handle.button->isDown());

  // Both events would count if the gesture were still alive: the move is 20 points from the press,
  // enough for a drag, and the release is 2 points from it and inside the button, enough for a
  // click.
  handle.mouse(QEvent::MouseMove, {30, 10});
  handle.mouse(QEvent::MouseButtonRelease, {12, 10});
  EXPECT_EQ(handle.drags, 0);
  EXPECT_EQ(handle.clicks, 0);
  // Keys reach the window again.
  QApplication::sendEvent(field, &letter);
  EXPECT_EQ(fieldKeys, 1);
}

TEST(EditorControlButton, AnOrdinaryButtonClicksAndReportsTheEndOfThePress) {
  Handle handle;
  // Without a drag to begin, distance no longer matters: the 15-point move below still ends in a
  // click, because the release at x 25 is inside the button.
  handle.button->beginBlockDrag = nullptr;
  handle.mouse(QEvent::MouseButtonPress, {10, 10});
  handle.mouse(QEvent::MouseMove, {25, 10});
  handle.mouse(QEvent::MouseButtonRelease, {25, 10});
  EXPECT_EQ(handle.clicks, 1);
  EXPECT_EQ(handle.ended, 1);
}

TEST(EditorControlButton, ADisabledButtonIgnoresPressesAndShowsTheArrow) {
  Handle handle;
  // The chosen pointer has to outlast the disabled spell: the arrow replaces it only while the
  // button is disabled.
  handle.button->setPointer(QCursor(Qt::OpenHandCursor));
  EXPECT_EQ(handle.button->cursor().shape(), Qt::OpenHandCursor);
  handle.button->setEnabled(false);
  EXPECT_EQ(handle.button->cursor().shape(), Qt::ArrowCursor);
  handle.mouse(QEvent::MouseButtonPress, {10, 10});
  handle.mouse(QEvent::MouseMove, {20, 20});
  handle.mouse(QEvent::MouseButtonRelease, {20, 20});
  EXPECT_FALSE(handle.button->tracking());
  EXPECT_EQ(handle.clicks, 0);
  EXPECT_EQ(handle.drags, 0);
  handle.button->setEnabled(true);
  EXPECT_EQ(handle.button->cursor().shape(), Qt::OpenHandCursor);
}

TEST(EditorControlButton, ARightClickRunsTheContextActionAndNoMenu) {
  Handle handle;
  int ran = 0;
  handle.button->contextAction = [&] { ++ran; };
  handle.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton);
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(handle.button->tracking());
  // A right click brings both a press and a context menu event. The second must be accepted, so
  // that no parent opens a menu, but must not run the action again. From the keyboard there is no
  // press, so there the event itself runs it.
  QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(10, 10), handle.button->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(handle.button, &byMouse);
  EXPECT_TRUE(byMouse.isAccepted());
  EXPECT_EQ(ran, 1) << "the press already ran it";
  QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(10, 10), handle.button->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(handle.button, &byKey);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(handle.clicks, 0);
}

TEST(EditorControlButton, HoverFollowsTheOwnerWindowAndComesBackAfterEnabling) {
  Handle main;
  // A floating panel: its own window never becomes active.
  QWidget panel;
  panel.resize(100, 60);
  auto* button = new EditorControlButton(&panel);
  button->setGeometry(5, 5, 30, 30);
  std::vector<bool> reported;
  button->hoverChanged = [&](bool hovered) { reported.push_back(hovered); };
  panel.show();
  main.window->activateWindow();
  // Activation arrives through the event loop, so wait for it; the hover checks below mean nothing
  // until the main window is active and the panel is not.
  ASSERT_TRUE(testing::spinUntil([&] { return main.window->isActiveWindow(); }, 2000));
  ASSERT_FALSE(panel.isActiveWindow());

  button->updateHover(QPointF(10, 10));
  EXPECT_FALSE(button->hovered()) << "neither window of the button is active";
  button->setInteractionOwnerWindow(main.window.get());
  EXPECT_TRUE(button->controlWindowIsActive());
  button->updateHover(QPointF(10, 10));
  EXPECT_TRUE(button->hovered());
  ControlVisualState hovering;
  hovering.hovered = true;
  // The tolerance is about half a step of 8-bit alpha (1/255 is roughly 0.0039), so only rounding
  // is forgiven.
  EXPECT_NEAR(button->fillColor().alphaF(), hovering.fillOpacity(), 0.002);

  // Disabling clears the hover at once; enabling under the resting pointer
  // brings it back one turn later.
  QMouseEvent rest(QEvent::MouseMove, QPointF(10, 10), button->mapTo(&panel, QPointF(10, 10)),
                   button->mapToGlobal(QPointF(10, 10)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &rest);
  button->setEnabled(false);
  EXPECT_FALSE(button->hovered());
  EXPECT_EQ(button->fillColor().alpha(), 0);
  button->setEnabled(true);
  // Still off right after enabling: the hover returns only once the event loop has run, which
  // spinUntil does.
  EXPECT_FALSE(button->hovered());
  EXPECT_TRUE(testing::spinUntil([&] { return button->hovered(); }, 2000));
  // Each change told once: on, off when disabled, on again.
  ASSERT_GE(reported.size(), 3u);
  EXPECT_TRUE(reported[0]);
  EXPECT_FALSE(reported[1]);
  EXPECT_TRUE(reported.back());
  // Neighbouring reports must differ, so telling the same state twice fails, while extra on and
  // off pairs are allowed.
  for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_NE(reported[i], reported[i - 1]);

  // A view stacked over the button takes the pointer.
  auto* cover = new QWidget(&panel);
  // The button starts at (5, 5) in the panel, so its point (10, 10) lies at (15, 15) under the
  // cover, and its point (25, 25) at (30, 30), clear of it.
  cover->setGeometry(0, 0, 20, 20);
  cover->show();
  button->updateHover(QPointF(10, 10));
  EXPECT_FALSE(button->hovered());
  button->updateHover(QPointF(25, 25));
  EXPECT_TRUE(button->hovered());
}

TEST(EditorControlButton, ASelectionButtonKeepsItsFillAndTheHandleHasItsDots) {
  Handle handle;
  handle.button->setCheckable(true);
  handle.button->setShowsSelection(true);
  handle.button->setChecked(true);
  EXPECT_GT(handle.button->fillColor().alpha(), 0) << "on, pointer elsewhere, window inactive";
  handle.button->setChecked(false);
  EXPECT_EQ(handle.button->fillColor().alpha(), 0);
  handle.button->setMixed(true);
  EXPECT_GT(handle.button->fillColor().alpha(), 0) << "mixed counts as selected";

  const QImage& grip = EditorControlButton::gripImage();
  EXPECT_EQ(grip.deviceIndependentSize(), QSizeF(9, 13));
  // Two columns of three dots, centred on x 2 and 6, y 3, 7 and 11.
  for (const int x : {2, 6})
    for (const int y : {3, 7, 11}) EXPECT_GT(grip.pixelColor(x * 2, y * 2).alpha(), 200) << x << "," << y;
  // The image has two pixels to a point, so this pixel is point (4, 5), between the columns and
  // between the first two rows.
  EXPECT_EQ(grip.pixelColor(8, 10).alpha(), 0);
}

// ---- the checklist glyph ----

QImage glyph(double side, const ChecklistGlyph::Look& look) {
  // One pixel to a point on white, with at least 13 pixels free around the box, so ink shows as
  // darkness and any spill can be seen.
  QImage image(40, 40, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  ChecklistGlyph::draw(painter, QRectF(10, 10, side, side), look);
  return image;
}

int grey(QColor colour) {
  // One channel is enough only while the ink is neutral; a tinted glyph would need a real grey
  // value.
  return colour.red();
}

TEST(ChecklistGlyph, CheckedBoxesAreFilledAsTheirStateSaysAtBothSizes) {
  struct Case {
    const char* name;
    bool enabled;
    bool active;
    double fill;
    bool whiteMark;
  };
  const std::vector<Case> cases{{"enabled, active", true, true, 0.86, true},
                                {"enabled, inactive window", true, false, 0.5, true},
                                {"disabled", false, true, 0.12, false}};
  for (const double side : {15.0, 17.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << side);
      const QImage image = glyph(side, {true, c.enabled, c.active});
      // Inside the box, clear of the checkmark (top middle).
      const int expected = static_cast<int>(std::lround(255 * (1 - c.fill)));
      EXPECT_NEAR(grey(image.pixelColor(static_cast<int>(10 + side / 2), 11)), expected, 2);
      // The checkmark: light on the fill, or darker than a disabled fill.
      const int fillGrey = grey(image.pixelColor(static_cast<int>(10 + side / 2), 11));
      int marked = 0;
      // Stays two pixels inside the box, so its edge and rounded corners are not counted as
      // checkmark: 12 to 22 for side 15, 12 to 24 for side 17.
      for (int y = 12; y < 10 + side - 2; ++y)
        for (int x = 12; x < 10 + side - 2; ++x) {
          const int g = grey(image.pixelColor(x, y));
          // A light mark must exceed 200, well above fills of 36 and 128. On the disabled fill of
          // about 224 the mark has to be darker than about 204.
          if (c.whiteMark ? g > 200 : g < fillGrey - 20) ++marked;
        }
      EXPECT_GE(marked, 4);
      // Outside the box nothing.
      EXPECT_EQ(image.pixelColor(8, 8).rgb(), QColor(Qt::white).rgb());
      EXPECT_EQ(image.pixelColor(static_cast<int>(10 + side + 2), 18).rgb(), QColor(Qt::white).rgb());
    }
  }
}

TEST(ChecklistGlyph, UncheckedBoxesAreOutlinedAsTheirStateSays) {
  for (const double side : {15.0, 17.0}) {
    SCOPED_TRACE(side);
    // Returns how dark the middle of the box's left edge is, from 0 for white, after checking that
    // the centre is untouched.
    const auto edge = [&](ChecklistGlyph::Look look) {
      const QImage image = glyph(side, look);
      EXPECT_EQ(image.pixelColor(static_cast<int>(10 + side / 2), static_cast<int>(10 + side / 2)).rgb(),
                QColor(Qt::white).rgb())
          << "an empty box";
      return 255 - grey(image.pixelColor(10, static_cast<int>(10 + side / 2)));
    };
    // The flags are checked, enabled, active window and increased contrast, in that order.
    const int normal = edge({false, true, true, false});
    const int contrast = edge({false, true, true, true});
    const int disabled = edge({false, false, true, false});
    const int inactive = edge({false, true, false, false});
    EXPECT_GT(contrast, normal);
    EXPECT_GT(normal, disabled);
    EXPECT_GT(disabled, 0);
    EXPECT_EQ(inactive, normal) << "the window's activity does not change an empty box";
    // In proportion to 0.7, 0.38 and 0.18.
    EXPECT_NEAR(static_cast<double>(contrast) / normal, 0.7 / 0.38, 0.25);
    // Ratios are compared rather than greys, because the outline may cover only part of the
    // sampled pixel; that share cancels out. The expected values are about 1.84 above and 0.47
    // here.
    EXPECT_NEAR(static_cast<double>(disabled) / normal, 0.18 / 0.38, 0.15);
  }
}

TEST(ChecklistGlyph, TheButtonCentresItsBox) {
  Handle handle;
  handle.button->setCheckable(true);
  handle.button->setDrawsChecklist(true);
  handle.button->setChecklistSize(17);
  handle.button->setChecked(true);
  QImage image(30, 30, QImage::Format_ARGB32);
  image.fill(Qt::white);
  // Without DrawWindowBackground the widget's background is left out, so the white stays wherever
  // the glyph does not paint.
  handle.button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // The 17-point box spans 6.5 to 23.5 both ways.
  EXPECT_EQ(image.pixelColor(15, 5).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(image.pixelColor(15, 25).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(image.pixelColor(5, 15).rgb(), QColor(Qt::white).rgb());
  // The limit of 200 holds whether or not the window is active, as the fill is about 36 or 128.
  // Both points avoid the checkmark, which is light.
  EXPECT_LT(grey(image.pixelColor(15, 8)), 200);
  EXPECT_LT(grey(image.pixelColor(8, 20)), 200);
}

} // namespace
} // namespace velmora

/*
 * Tests the parts behind popovers: the open or closed state with its mouse monitoring, the
 * keyboard handling of a navigation list, and the switch between keyboard and pointer use. The
 * presentation tests feed events by hand through receive and then toggle, so the order of those
 * calls stands in for what the toolkit and the opening button do during a click. The other two
 * send events to real widgets or handlers and read the state afterwards.
 */
#include "ShellTestSupport.h"

#include "Velmora/controls/Popover.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// The held buttons follow Qt's convention of describing the state after the event: left for a
// press, none for a release. Timestamps are given by the caller so that a test can space its
// events.
std::unique_ptr<QMouseEvent> mouse(QEvent::Type type, quint64 timestamp) {
  auto event =
      std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  event->setTimestamp(timestamp);
  return event;
}

void turn() {
  testing::deliverQueued();
}

TEST(PopoverPresentation, AClickOnTheOpeningButtonClosesAndKeepsItClosed) {
  testing::widgetApplication();
  PopoverPresentation popover;
  popover.toggle(nullptr);
  ASSERT_TRUE(popover.isPresented());
  EXPECT_TRUE(popover.monitoring());

  // The press closes the popup (the toolkit does that), then the release
  // reaches the button, whose action toggles with that event.
  auto press = mouse(QEvent::MouseButtonPress, 100);
  popover.receive(press.get());
  popover.setPresented(false);
  EXPECT_TRUE(popover.monitoring()) << "a press is being tracked";
  auto release = mouse(QEvent::MouseButtonRelease, 120);
  popover.receive(release.get());
  // The popover is already closed here, so a plain flip would open it again. Because receive has
  // seen both the press made while it was open and this same release, toggle takes the click as
  // the one that closed it and leaves it closed.
  popover.toggle(release.get());
  EXPECT_FALSE(popover.isPresented());
  turn();
  EXPECT_FALSE(popover.monitoring()) << "the deferred check removes the monitor";

  // The next click opens it again.
  popover.toggle(mouse(QEvent::MouseButtonRelease, 200).get());
  EXPECT_TRUE(popover.isPresented());
}

TEST(PopoverPresentation, OtherEventsSimplyFlipAndOpeningTwiceMonitorsOnce) {
  testing::widgetApplication();
  PopoverPresentation popover;
  popover.setPresented(true);
  popover.setPresented(true);
  EXPECT_TRUE(popover.monitoring());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  popover.toggle(&key);
  EXPECT_FALSE(popover.isPresented());
  // With no press being tracked, monitoring ends as soon as the popover closes; the test above
  // needs a turn of the event loop first.
  EXPECT_FALSE(popover.monitoring());

  // A release whose press began while hidden records nothing.
  popover.setPresented(false);
  auto press = mouse(QEvent::MouseButtonPress, 10);
  popover.receive(press.get());
  popover.setPresented(true);
  auto release = mouse(QEvent::MouseButtonRelease, 11);
  popover.receive(release.get());
  popover.toggle(release.get());
  EXPECT_FALSE(popover.isPresented()) << "flipped, not treated as the closing click";
}

TEST(NavigationPopoverKeys, TurnsKeysIntoMovesAndAnnouncesLabels) {
  testing::widgetApplication();
  NavigationPopoverKeys keys;
  int position = 0, chosen = 0, cancelled = 0;
  keys.move = [&](int step) { position += step; };
  keys.choose = [&] { ++chosen; };
  keys.cancel = [&] { ++cancelled; };
  keys.selectedLabel = [&]() -> std::optional<QString> {
    if (position == 0) return std::nullopt;
    return QStringLiteral("Row %1").arg(position);
  };
  struct Step {
    int key;
    Qt::KeyboardModifiers modifiers;
  };
  // Position goes 0, 1, 2, 1 over Down, Tab and Backtab, and the remaining keys leave it there. Qt
  // reports Shift+Tab as Key_Backtab, hence that key with the Shift modifier. The last move ends
  // on 1, so "Row 1" is the last announcement.
  for (Step step :
       {Step{Qt::Key_Down, Qt::NoModifier}, Step{Qt::Key_Tab, Qt::NoModifier}, Step{Qt::Key_Backtab, Qt::ShiftModifier},
        Step{Qt::Key_Down, Qt::ControlModifier}, Step{Qt::Key_A, Qt::NoModifier}, Step{Qt::Key_Return, Qt::NoModifier},
        Step{Qt::Key_Escape, Qt::NoModifier}}) {
    QKeyEvent event(QEvent::KeyPress, step.key, step.modifiers);
    QCoreApplication::sendEvent(&keys, &event);
  }
  EXPECT_EQ(position, 1) << "down, tab, shift-tab; ctrl-down passed on; a letter does nothing";
  EXPECT_EQ(keys.lastAnnouncement(), QStringLiteral("Row 1"));
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(cancelled, 1);
}

TEST(PopoverFocusScope, KeyboardUntilThePointerIsUsed) {
  testing::widgetApplication();
  QWidget content;
  content.show();
  PopoverFocusScope scope(&content, false);
  // Events go to the content widget, not to the scope, which has to notice them from there.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(&content, &key);
  EXPECT_TRUE(scope.keyboardNavigation());
  auto press = mouse(QEvent::MouseButtonPress, 1);
  QCoreApplication::sendEvent(&content, press.get());
  EXPECT_FALSE(scope.keyboardNavigation());
  // A Ctrl shortcut such as copy does not count as keyboard navigation, so the state set by the
  // mouse press stays.
  QKeyEvent command(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QCoreApplication::sendEvent(&content, &command);
  EXPECT_FALSE(scope.keyboardNavigation());
}

} // namespace
} // namespace velmora

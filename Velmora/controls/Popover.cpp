/*
 * Keeps a popover's shown state in step with the clicks that close it, tracks whether keyboard or
 * pointer is in use, and turns keys into list actions, in three independent classes.
 * PopoverPresentation filters the application's events, from being shown until its closing click
 * is dealt with; receive() records timestamps that toggle() compares against. PopoverFocusScope
 * filters them too, but only observes. NavigationPopoverKeys asks for the focus through a queued
 * call each time it is shown.
 */
#include "Velmora/controls/Popover.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace velmora {

// ---- presentation ----

PopoverPresentation::PopoverPresentation(QObject* parent) : QObject(parent) {}

PopoverPresentation::~PopoverPresentation() {
  if (monitoring_) qApp->removeEventFilter(this);
}

void PopoverPresentation::setPresented(bool presented) {
  const bool changed = presented != presented_;
  presented_ = presented;
  // Closing in the middle of a click keeps the filter installed, because toggle() may still have
  // to recognise the release; the callback queued in receive() stops the monitoring later.
  if (presented) {
    startMonitoring();
  } else if (!trackingMouseDown_ && !closingEventTimestamp_) {
    stopMonitoring();
  }
  if (changed) Q_EMIT presentedChanged(presented);
}

void PopoverPresentation::toggle(const QInputEvent* event) {
  // With the popover shown, a press at 100 stores 100 and its release at 180 stores 180. A button
  // acting on that release passes an event stamped 180, which matches, so the popover stays closed
  // instead of flipping open again.
  const bool closingEvent =
      event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
      closingEventTimestamp_ && event->timestamp() == *closingEventTimestamp_;
  setPresented(closingEvent ? false : !presented_);
}

void PopoverPresentation::startMonitoring() {
  if (monitoring_) return;
  monitoring_ = true;
  qApp->installEventFilter(this);
}

void PopoverPresentation::stopMonitoring() {
  if (monitoring_) qApp->removeEventFilter(this);
  monitoring_ = false;
  closingEventTimestamp_.reset();
  trackingMouseDown_ = false;
  presentedAtMouseDown_ = false;
}

bool PopoverPresentation::eventFilter(QObject* watched, QEvent* event) {
  // Only the window-level delivery: one press is seen once.
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
      watched->isWindowType())
    receive(static_cast<QInputEvent*>(event));
  return QObject::eventFilter(watched, event);
}

void PopoverPresentation::receive(const QInputEvent* event) {
  const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
  if (!mouse || mouse->button() != Qt::LeftButton) return;
  if (event->type() == QEvent::MouseButtonPress) {
    trackingMouseDown_ = true;
    presentedAtMouseDown_ = presented_;
    closingEventTimestamp_ = presented_ ? std::optional<quint64>(event->timestamp()) : std::nullopt;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    trackingMouseDown_ = false;
    // Goes by the state at the press, as the popover may have closed between press and release.
    closingEventTimestamp_ = presentedAtMouseDown_ ? std::optional<quint64>(event->timestamp()) : std::nullopt;
    const quint64 released = event->timestamp();
    QPointer<PopoverPresentation> self(this);
    // Queued so that the timestamp outlives the delivery of this release, during which the
    // button's action can run. The comparison keeps an older callback from erasing the timestamp
    // of a later click.
    QMetaObject::invokeMethod(
        this,
        [self, released] {
          if (!self || !self->closingEventTimestamp_ || *self->closingEventTimestamp_ != released) return;
          self->closingEventTimestamp_.reset();
          if (!self->presented_) self->stopMonitoring();
        },
        Qt::QueuedConnection);
  }
}

// ---- keyboard focus scope ----

PopoverFocusScope::PopoverFocusScope(QWidget* content, bool keyboardNavigation)
    : QObject(content), content_(content), keyboardNavigation_(keyboardNavigation) {
  qApp->installEventFilter(this);
}

bool PopoverFocusScope::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // The window is looked up on each event, so the scope follows content that moves to another
  // window.
  if (!widget || widget->window() != content_->window()) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
    // Ctrl and Meta combinations leave the mode as it was.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) set(true);
  } else if (event->type() == QEvent::MouseButtonPress) {
    set(false);
  }
  return QObject::eventFilter(watched, event);
}

void PopoverFocusScope::set(bool keyboard) {
  if (keyboard == keyboardNavigation_) return;
  keyboardNavigation_ = keyboard;
  Q_EMIT keyboardNavigationChanged(keyboard);
}

// ---- navigation keys ----

NavigationPopoverKeys::NavigationPopoverKeys(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Takes no room in the pop-up, yet can still hold the focus.
  setFixedSize(0, 0);
}

void NavigationPopoverKeys::requestFocus() {
  if (!focusOnAppear || !window()) return;
  QPointer<NavigationPopoverKeys> self(this);
  QPointer<QWidget> host(window());
  // The conditions are checked again when the call runs: by then the view may be gone, in another
  // window or told not to take the focus.
  QMetaObject::invokeMethod(
      this,
      [self, host] {
        if (!self || !host || self->window() != host || !self->focusOnAppear) return;
        if (host->isVisible()) host->activateWindow();
        self->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

void NavigationPopoverKeys::keyPressEvent(QKeyEvent* event) {
  // Shift is left out of this test because Shift+Tab has to reach the switch below.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter: choose(); break;
  case Qt::Key_Tab: moved(event->modifiers() & Qt::ShiftModifier ? -1 : +1); break;
  case Qt::Key_Backtab: moved(-1); break;
  case Qt::Key_Escape: cancel(); break;
  case Qt::Key_Down: moved(+1); break;
  case Qt::Key_Up: moved(-1); break;
  default: break; // consumed, nothing happens
  }
  event->accept();
}

bool NavigationPopoverKeys::focusNextPrevChild(bool) {
  // Tab and Shift+Tab move the list's selection: Qt would otherwise pass the
  // focus along the pop-up's buttons before the key reached keyPressEvent().
  return false;
}

void NavigationPopoverKeys::moved(int step) {
  // Moves first, so that selectedLabel() describes the new row; without a label nothing is
  // announced.
  move(step);
  if (const auto label = selectedLabel()) {
    lastAnnouncement_ = *label;
    QAccessibleEvent announcement(this, QAccessible::NameChanged);
    // Set before the update is sent, so that assistive technology reading the name back gets the
    // new row.
    setAccessibleName(*label);
    QAccessible::updateAccessibility(&announcement);
  }
}

void NavigationPopoverKeys::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  QPointer<NavigationPopoverKeys> self(this);
  // Queued so that focusChanged runs outside the delivery of the focus event; queued calls keep
  // their order, so a quick in and out reports true, then false.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->focusChanged(true);
      },
      Qt::QueuedConnection);
}

void NavigationPopoverKeys::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  QPointer<NavigationPopoverKeys> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->focusChanged(false);
      },
      Qt::QueuedConnection);
}

void NavigationPopoverKeys::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  requestFocus();
}

} // namespace velmora

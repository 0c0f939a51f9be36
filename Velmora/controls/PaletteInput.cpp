/*
 * Routes navigation keys to callbacks ahead of QLineEdit and makes the field take the keyboard
 * focus by itself. Entering a window, by a show or a reparent, puts an event filter on that window
 * and starts a focus attempt; each activation of the window starts another while
 * needsInitialFocus_ is set. The input method handler maintains composing_, which both the key
 * handling and setQuery() obey.
 */
#include "Velmora/controls/PaletteInput.h"

#include "core/foundation/NextTurn.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>

namespace velmora {

PaletteInput::PaletteInput(const QString& placeholder, const QString& accessibilityName, int fontSize,
                           bool activatesWindow, QWidget* parent)
    : QLineEdit(parent), activatesWindow_(activatesWindow) {
  setPlaceholderText(placeholder);
  setAccessibleName(accessibilityName);
  setFrame(false);
  QFont font = this->font();
  font.setPixelSize(fontSize);
  setFont(font);
  setAttribute(Qt::WA_MacShowFocusRect, false);
}

PaletteInput::~PaletteInput() {
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

void PaletteInput::setQuery(const QString& text) {
  // Equal text is skipped because setText() moves the cursor to the end and clears the undo
  // history.
  if (composing_ || text == this->text()) return;
  setText(text);
}

void PaletteInput::keyPressEvent(QKeyEvent* event) {
  // On macOS Qt sets the keypad modifier on arrow keys, and keypad Enter carries it too, so it
  // must not count as a modifier here.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (!composing_ && modifiers == Qt::NoModifier) {
    const std::function<void()>* action = nullptr;
    switch (event->key()) {
    case Qt::Key_Up: action = &up; break;
    case Qt::Key_Down: action = &down; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: action = &submit; break;
    case Qt::Key_Escape: action = &cancel; break;
    default: break;
    }
    if (action) {
      // The key is consumed even when no callback is set, so the line edit doesn't see it.
      if (*action) (*action)();
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void PaletteInput::inputMethodEvent(QInputMethodEvent* event) {
  // Updated before the base class runs, since that can emit textChanged, whose handlers may call
  // setQuery().
  composing_ = !event->preeditString().isEmpty();
  QLineEdit::inputMethodEvent(event);
}

void PaletteInput::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  needsInitialFocus_ = false;
}

bool PaletteInput::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
    if (window() != watchedWindow_ || event->type() == QEvent::Show) enteredWindow();
  } else if (event->type() == QEvent::Hide) {
    // A field going away leaves no focus behind on itself.
    if (hasFocus() && window()) window()->setFocus();
  }
  return QLineEdit::event(event);
}

bool PaletteInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate && needsInitialFocus_) requestInitialFocus();
  return QLineEdit::eventFilter(watched, event);
}

void PaletteInput::enteredWindow() {
  QWidget* now = window();
  if (now != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = now;
    if (watchedWindow_) watchedWindow_->installEventFilter(this);
    // Outdates attempts queued for the previous window: one that captured 1 does nothing once this
    // is 2.
    ++attachment_;
    needsInitialFocus_ = !hasFocus();
  }
  if (needsInitialFocus_) requestInitialFocus();
}

void PaletteInput::requestInitialFocus() {
  const quint64 token = attachment_;
  QPointer<PaletteInput> self(this);
  onNextTurn(this, [self, token] {
    if (!self || self->attachment_ != token || !self->needsInitialFocus_ || !self->window() || !self->isVisible())
      return;
    if (self->activatesWindow_) {
      self->window()->raise();
      self->window()->activateWindow();
    }
    self->setFocus(Qt::OtherFocusReason);
    // In an inactive window setFocus() doesn't make hasFocus() true yet, so the flag stays set and
    // the next WindowActivate tries again.
    if (self->hasFocus()) self->needsInitialFocus_ = false;
  });
}

} // namespace velmora

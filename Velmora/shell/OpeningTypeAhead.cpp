#include "Velmora/shell/OpeningTypeAhead.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

// A modifier alone is no typing: Alt reaches the menu bar as before.
bool modifierOnly(const QKeyEvent& event) {
  switch (event.key()) {
  case Qt::Key_Shift:
  case Qt::Key_Control:
  case Qt::Key_Alt:
  case Qt::Key_AltGr:
  case Qt::Key_Meta:
  case Qt::Key_Super_L:
  case Qt::Key_Super_R:
  case Qt::Key_CapsLock:
  case Qt::Key_NumLock: return true;
  default: return false;
  }
}

} // namespace

OpeningTypeAhead::OpeningTypeAhead(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("opening-type-ahead"));
  setFixedSize(0, 0);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  show();
  setFocus(Qt::OtherFocusReason);
}

void OpeningTypeAhead::keyPressEvent(QKeyEvent* event) {
  if (carrying_ || modifierOnly(*event)) {
    event->ignore();
    return;
  }
  typed_.emplace_back(event->clone());
  event->accept();
}

void OpeningTypeAhead::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is typing; a composition in progress waits.
  if (!carrying_ && !event->commitString().isEmpty()) typed_.emplace_back(event->clone());
  event->accept();
}

void OpeningTypeAhead::carryOutOnceTheKeyboardMoves(Steps steps) {
  steps_ = std::move(steps);
  if (!window() || window()->focusWidget() != this) {
    carryOut();
    return;
  }
  watch_ = new QTimer(this);
  connect(watch_, &QTimer::timeout, this, [this] {
    if (window()->focusWidget() != this) carryOut();
  });
  watch_->start(10);
}

void OpeningTypeAhead::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (steps_ && window() && window()->focusWidget() != this) carryOut();
}

void OpeningTypeAhead::carryOut() {
  if (carrying_ || !steps_) return;
  carrying_ = true;
  if (watch_) watch_->stop();
  if (window() && window()->focusWidget() == this) clearFocus();
  hide();
  parts_.emplace_back();
  for (std::unique_ptr<QEvent>& event : typed_) {
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<const QKeyEvent*>(event.get()) : nullptr;
    if (key && steps_->isNewThought(*key))
      parts_.push_back(Part{true, {}});
    else
      parts_.back().keys.push_back(std::move(event));
  }
  typed_.clear();
  next();
}

void OpeningTypeAhead::next() {
  while (!parts_.empty()) {
    Part part = std::move(parts_.front());
    parts_.pop_front();
    if (part.afterNewThought && !steps_->newThought()) break;
    if (part.keys.empty()) continue;
    QObject* handoff = steps_->handOff(part.keys);
    if (!handoff) {
      typeIntoPage(std::move(part.keys));
      continue;
    }
    // The next part waits until these keys have landed (or were given up).
    connect(handoff, &QObject::destroyed, this, [this] { next(); });
    return;
  }
  parts_.clear();
  deleteLater();
}

void OpeningTypeAhead::typeIntoPage(Keys keys) {
  const QPointer<QWidget> shown = window();
  for (const std::unique_ptr<QEvent>& event : keys) {
    if (!shown) return;
    // Asked for each key: the one before may have moved the keyboard.
    QWidget* target = shown->focusWidget();
    QCoreApplication::sendEvent(target && target != this ? target : shown.data(), event.get());
  }
}

} // namespace velmora

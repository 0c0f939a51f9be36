/*
 * Remembers for each window whether Tab or a pointer press came last. of() finds or makes the cue,
 * kept as a named direct child of the window. The cue filters the application's events, passes
 * over those of other windows and lets set() repaint the focused widget on a change.
 */
#include "Velmora/controls/look/FocusCue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmora {

namespace {

const char* const kCueName = "velmora-focus-cue";

} // namespace

FocusCue::FocusCue(QWidget* window) : QObject(window), window_(window) {
  setObjectName(QLatin1String(kCueName));
  // Keys and presses go to the window's widgets: only the application sees
  // them all.
  qApp->installEventFilter(this);
}

FocusCue* FocusCue::of(QWidget* widget) {
  QWidget* window = widget->window();
  if (auto* existing = window->findChild<FocusCue*>(QLatin1String(kCueName), Qt::FindDirectChildrenOnly))
    return existing;
  return new FocusCue(window);
}

bool FocusCue::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != window_) return false;
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Shift is left out of the mask so that Shift+Tab counts, while Ctrl+Tab leaves the cue as it
    // was.
    if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) set(true);
  } else {
    set(false);
  }
  // The cue only watches: false lets the event go on to its widget.
  return false;
}

void FocusCue::set(bool keyboard) {
  if (keyboard == keyboard_) return;
  keyboard_ = keyboard;
  if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == window_) focused->update();
}

} // namespace velmora

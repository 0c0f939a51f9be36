#include "Velmora/controls/WindowQuestion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace velmora {

namespace {

// Once the question over `window` closed, the window has the keyboard
// again, where it was when the question opened. A desktop's window manager
// gives the activation back by itself; without one nothing would, and the
// keys typed next would reach the window while its shortcuts did not.
void giveKeyboardBack(QWidget* window, const QPointer<QWidget>& had) {
  if (!window || !window->isVisible() || window->isMinimized() || QApplication::activeModalWidget()) return;
  // The widget that had the keyboard, when it is still there to take it
  // (the window takes it back as it is activated).
  if (had && had->window() == window && had->isVisible() && had->isEnabled() && window->focusWidget() != had.data())
    had->setFocus(Qt::ActiveWindowFocusReason);
  if (!window->isActiveWindow()) window->activateWindow();
}

} // namespace

void openOverWindow(QDialog* dialog, const QObject* receiver, std::function<void(int result)> closed) {
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QWidget* over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  const QPointer<QWidget> window = over;
  const QPointer<QWidget> had = over ? over->focusWidget() : nullptr;
  // First, so that whatever the answer opens or focuses comes after it.
  QObject::connect(dialog, &QDialog::finished, dialog, [window, had] { giveKeyboardBack(window, had); });
  QObject::connect(dialog, &QDialog::finished, receiver, std::move(closed));
  dialog->open();
}

void askOverWindow(QMessageBox* box, const QAbstractButton* confirming, std::function<void(bool confirmed)> answered) {
  openOverWindow(box, box, [box, confirming, answered = std::move(answered)](int) {
    answered(box->clickedButton() == confirming);
  });
}

} // namespace velmora

#pragma once
// A question asked over a window: a dialog or message box opened
// window-modal, never
// running an event loop of its own, so nothing of the page or sheet that
// asked is still running while it waits, and that page may be made again or
// closed meanwhile. The box is a child of the widget that asked and goes
// with it, unanswered; otherwise it goes once it closes.

#include <functional>

class QAbstractButton;
class QDialog;
class QMessageBox;
class QObject;

namespace velmora {

// Opens `dialog` over its window and returns at once. It goes once it
// closes; `closed` is told its result then, as long as `receiver` lives.
// Before that the window is active again, the widget that had the keyboard
// when the dialog opened having it again while it is still shown.
void openOverWindow(QDialog* dialog, const QObject* receiver, std::function<void(int result)> closed);

// Opens `box` and returns at once; once it closes, `answered` is told
// whether `confirming` was the button clicked.
void askOverWindow(QMessageBox* box, const QAbstractButton* confirming, std::function<void(bool confirmed)> answered);

} // namespace velmora

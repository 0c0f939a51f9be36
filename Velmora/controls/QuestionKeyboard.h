#pragma once
// The keyboard stays with a question while it is open over its window. A
// click on the window behind a window-modal question ("Move to Trash?",
// "Rename thought", …) makes the window manager activate that window, and
// Qt then gives the keyboard to the window's own focus widget, where every
// key is dropped because the question blocks the window: Escape and Return
// did nothing, and a name typed after a double-click on a thought's title
// (whose second click lands behind the "Rename thought" it opened) was
// lost. Here, a window that becomes active while a question blocks it hands
// the activation straight on to the question (the innermost one, when one
// question is open over another).

class QApplication;
class QWidget;

namespace velmora {

// Once per application; the watcher is the application's.
void keepKeyboardWithQuestions(QApplication& application);

// The open question that blocks `window` and is not itself blocked by
// another, or none: what should have the keyboard when `window` is
// activated.
QWidget* questionOver(const QWidget* window);

} // namespace velmora

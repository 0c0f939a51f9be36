#pragma once
// Says where the keyboard goes, in the window's log ("velmora.window.info=true"
// in QT_LOGGING_RULES): each time the widget with the keyboard changes, or
// the application's active window does: "keyboard at <class> \"<object
// name>\" in <window title>", "keyboard at nowhere" when a window of the
// program is active but none of its widgets has it, "keyboard at outside
// the program" when none is active. Tests that drive the program from outside read it
// after a question closes. Silent otherwise.

class QApplication;

namespace velmora {

// Once per application.
void traceKeyboard(QApplication& application);

} // namespace velmora

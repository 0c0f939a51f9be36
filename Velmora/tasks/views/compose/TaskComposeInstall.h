#pragma once
// Puts the task composing keys into the program: Ctrl+Shift+N on the tasks
// screen opens its composer; a to-do under the writing's caret reaches the
// other controls too: Ctrl+Shift+M opens "Move to thought" for it,
// Ctrl+Shift+K its quick task sheet. Call once the shell has started.

#include <QString>

#include <optional>

class QWidget;

namespace velmora {

class ShellApplication;

void installTaskCompose(ShellApplication& shell);

// The to-do block at the caret of the writing that has the keyboard, if any.
std::optional<QString> caretTask(const QWidget* focus);

} // namespace velmora

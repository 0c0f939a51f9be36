#pragma once
// Puts the task composing controls into the program. Until the tasks
// screen offers them on its rows, a to-do under the writing's caret reaches
// them by key: Ctrl+Shift+M opens "Move to thought" for it, Ctrl+Shift+K
// its quick task sheet. Call once the shell has started.

#include <QString>

#include <optional>

class QWidget;

namespace velmora {

class ShellApplication;

void installTaskCompose(ShellApplication& shell);

// The to-do block at the caret of the writing that has the keyboard, if any.
std::optional<QString> caretTask(const QWidget* focus);

} // namespace velmora

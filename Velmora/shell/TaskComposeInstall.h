#pragma once
// Puts the task composing keys into the program: Ctrl+Shift+N on the tasks
// screen opens its composer; a to-do under the writing's caret reaches the
// other controls too: Ctrl+Shift+M opens "Move to thought" for it,
// Ctrl+Shift+K its quick task sheet. The shell calls it once its window is
// made.

namespace velmora {

class ShellApplication;

void installTaskCompose(ShellApplication& shell);

} // namespace velmora

#pragma once
// Puts the tasks screen into the program: each root view makes it when the
// tasks page shows, over the store's task list, with whatever other parts
// give it (the composer, the quick editor, the move picker). The shell
// calls it before the library opens.

#include "Velmora/tasks/views/TaskScreenExtensions.h"

namespace velmora {

class ShellApplication;

void installTaskScreen(ShellApplication& shell, TaskScreenExtensions extensions = {});

} // namespace velmora

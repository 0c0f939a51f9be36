#pragma once
// What this folder gives the tasks screen: the composer above the table,
// the quick task sheet for a standalone task and the "Move to thought"
// picker of a row.

#include "Velmora/tasks/views/TaskScreenExtensions.h"

namespace velmora {

TaskScreenExtensions taskComposeExtensions();

} // namespace velmora

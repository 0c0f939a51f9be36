#pragma once
// Completing and reopening tasks: the to-do blocks named get the checked
// flag asked for, and their task data the completion date (now) or none.
// One undoable step, "Complete task" or "Reopen task", in the task screen's
// scope while it shows and in the current view's otherwise. Ids that do not
// name an available to-do, or one already in that state, are skipped; when
// none is left nothing is recorded. Refused silently while read-only.
//
// The task list's own follow-up (completed rows kept visible on the page)
// belongs to the task screen. GUI thread only.

#include <QString>

#include <vector>

namespace velmora {

class AppStore;

void completeTasks(AppStore& store, const std::vector<QString>& ids, bool checked);

} // namespace velmora

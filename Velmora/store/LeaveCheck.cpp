// The leave check and its alert.
#include "Velmora/store/LeaveCheck.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/WorkspaceSaving.h"

namespace velmora {

namespace {

// The workspace goes with its own undo history.
void discardWorkspace(AppStore& store, const QString& workspaceID) {
  Archive next = store.archive();
  next.collection.workspaces.remove(workspaceID);
  next.history.remove(workspaceID);
  next.session.workspaceID.reset();
  store.setArchive(std::move(next));
  store.saving().schedule();
}

} // namespace

bool ensureCanLeave(AppStore& store, KeepWorkspacePresenter& presenter) {
  if (store.readOnly()) return true;
  const std::optional<Workspace> workspace = store.workspace();
  if (!workspace || workspace->saved || !workspace->curated) return true;

  const KeepWorkspaceAnswer answer = presenter.ask(workspace->title);
  if (answer.choice == KeepWorkspaceAnswer::Choice::cancel) return false;
  if (store.readOnly()) return true;
  if (answer.choice == KeepWorkspaceAnswer::Choice::save)
    keepWorkspace(store, answer.title);
  else
    discardWorkspace(store, workspace->id);
  return true;
}

} // namespace velmora

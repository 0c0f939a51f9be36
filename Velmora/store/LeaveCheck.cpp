// The leave check and its alert.
#include "Velmora/store/LeaveCheck.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/WorkspaceSaving.h"

#include <QPointer>

namespace velmora {

namespace {

// The workspace goes with its own undo history.
void discardWorkspace(AppStore& store, const QString& workspaceID) {
  // Edits a copy and assigns it whole, so the workspace, its history and the session's mention of
  // it go together.
  Archive next = store.archive();
  next.collection.workspaces.remove(workspaceID);
  next.history.remove(workspaceID);
  next.session.workspaceID.reset();
  store.setArchive(std::move(next));
  store.saving().schedule();
}

} // namespace

void ensureCanLeave(AppStore& store, KeepWorkspacePresenter& presenter, std::function<void(bool leave)> answered) {
  // A read-only library is treated as having no workspace open, so both cases share one way out.
  const std::optional<Workspace> workspace = store.readOnly() ? std::nullopt : store.workspace();
  if (!workspace || workspace->saved || !workspace->curated) {
    answered(true);
    return;
  }
  presenter.ask(workspace->title, [store = QPointer<AppStore>(&store), workspaceID = workspace->id,
                                   answered = std::move(answered)](const KeepWorkspaceAnswer& answer) {
    // The store may have been destroyed while the question was open; `answered` is then not
    // called.
    if (!store) return;
    if (answer.choice == KeepWorkspaceAnswer::Choice::cancel) {
      answered(false);
      return;
    }
    // Asked again, as the library may have turned read-only meanwhile. Leaving still goes ahead,
    // with nothing kept or removed.
    if (!store->readOnly()) {
      if (answer.choice == KeepWorkspaceAnswer::Choice::save)
        keepWorkspace(*store, answer.title);
      else
        discardWorkspace(*store, workspaceID);
    }
    answered(true);
  });
}

} // namespace velmora

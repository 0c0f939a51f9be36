/*
 * Changes the open workspace's title in two phases: each change of the field is stored exactly as
 * typed, and the end of the edit settles the result. Both phases replace the record with an edited
 * copy inside a commit.
 */
#include "Velmora/store/WorkspaceRenaming.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"

#include "core/foundation/TextTrim.h"
#include "core/model/WorkspaceTitles.h"

namespace velmora {

namespace {

const QString kRenameLabel = QStringLiteral("Rename workspace");

// Workspace w1 in editing session s1 gives the key "workspace-title:w1:s1"; a later session gives
// another key, so its edits stay a separate step.
ContentTransaction renaming(const AppStore& store, const QString& workspaceID) {
  return {kRenameLabel, QStringLiteral("workspace-title:") + workspaceID + QLatin1Char(':') +
                            store.transactions().editingSessionID()};
}

void changeWorkspace(Collection& library, const QString& id, const std::function<void(Workspace&)>& change) {
  const Workspace* stored = library.workspaces.find(id);
  if (!stored) return;
  Workspace changed = *stored;
  change(changed);
  library.workspaces.set(id, std::move(changed));
}

} // namespace

void renameWorkspace(AppStore& store, const QString& title) {
  const std::optional<QString> id = store.archive().session.workspaceID;
  if (!id || store.readOnly()) return;
  commitContentChange(store, renaming(store, *id), [&](Collection& library) {
    changeWorkspace(library, *id, [&](Workspace& workspace) {
      workspace.title = title;
      workspace.manualTitle = true;
      workspace.curated = true;
    });
  });
}

void finishWorkspaceRename(AppStore& store) {
  const std::optional<Workspace> open = store.workspace();
  if (!open) return;
  const QString trimmed = trimmedWhitespace(open->title);
  // An empty title equals its trimmed form but must still go on, to get the untitled name.
  if (trimmed == open->title && !trimmed.isEmpty()) return;
  if (store.readOnly()) return;
  commitContentChange(store, renaming(store, open->id), [&](Collection& library) {
    changeWorkspace(library, open->id, [&](Workspace& workspace) {
      // "  Plans  " becomes "Plans" and stays chosen; a blank title loses the mark, so a first
      // save may make it unique.
      workspace.title = trimmed.isEmpty() ? kUntitledWorkspace : trimmed;
      if (trimmed.isEmpty()) workspace.manualTitle = false;
    });
  });
}

} // namespace velmora

#pragma once
// When the notice banner offers a direct action beside its sentence. A
// notice's change is identified by the time of the history entry that
// recorded it; an action is offered only while the notice text is unchanged,
// the next undo applies to that scope and the newest entry of that scope
// still has that time. Pure functions of a snapshot, so the banner can ask
// at drawing time and again at the moment of the click, and a notice that
// comes on its own (a backup's) can leave one that still offers its action.

#include "Velmora/store/InterfaceState.h"
#include "Velmora/store/WorkspaceTrash.h"

#include "core/foundation/Timestamp.h"
#include "core/storage/Archive.h"

#include <QString>

#include <optional>

namespace velmora {

class AppStore;

// The notices the workspace Trash operations set.
inline const QString kWorkspaceTrashedNotice = kWorkspaceTrashedText;
inline const QString kWorkspaceRestoredNotice = kWorkspaceRestoredText;
inline const QString kConnectionRemovedNotice = QStringLiteral("Connection removed everywhere.");
inline const QString kManualConnectionRemovedNotice =
    QStringLiteral("Manual connection removed. Written references remain.");

// What the predicates read; the remembered times and ids belong to the
// operations that set the notice.
struct NoticeState {
  bool readOnly = false;
  bool browsingTasks = false;
  std::optional<QString> notice;
  QString historyKey;    // the current view's undo scope
  QString nextUndoScope; // the scope the next undo applies to
  std::optional<QString> movedTaskNotice;
  std::optional<Timestamp> movedTaskHistoryID;
  std::optional<ConnectionRemovalUndo> connectionRemovalUndo;
  std::optional<Timestamp> workspaceRemovalUndo;
  std::optional<QString> restoredWorkspaceID;
  std::optional<FolderOffer> folderOffer;
};

// The state as the store holds it now (the task move from its task list).
NoticeState noticeStateOf(const AppStore& store);

// The time of the newest undo entry of a scope, when it has one.
std::optional<Timestamp> newestUndoTime(const Archive& archive, const QString& scope);

bool canUndoTaskMove(const NoticeState& state, const Archive& archive);
bool canUndoWorkspaceRemoval(const NoticeState& state, const Archive& archive);
bool canUndoConnectionRemoval(const NoticeState& state, const Archive& archive);
// Not limited by read-only: opening changes nothing in the library.
bool canOpenRestoredWorkspace(const NoticeState& state, const Archive& archive);
// The folder the standing notice offers to show, if it offers one.
std::optional<QString> offeredFolder(const NoticeState& state);

// Whether the standing notice offers any action (Undo, Open, Show folder).
bool offersAction(const NoticeState& state, const Archive& archive);

// Shows `notice` unless the standing one still offers an action: a sentence
// that comes on its own, with nothing to do, does not take away the one
// button a person may be reaching for.
void showPassingNotice(AppStore& store, const QString& notice);

} // namespace velmora

#include "Velmora/shell/NoticeActions.h"

#include "Velmora/store/AppStore.h"

namespace velmora {

void openRestoredWorkspace(AppStore& store, const std::function<void(const QString&)>& openWorkspace) {
  const NoticeState state = noticeStateOf(store);
  if (!canOpenRestoredWorkspace(state, store.archive()) || !state.restoredWorkspaceID) return;
  const QString id = *state.restoredWorkspaceID;
  if (openWorkspace) openWorkspace(id);
  if (store.archive().session.workspaceID != id) return;
  store.updateInterface([](InterfaceState& ui) {
    ui.notice.reset();
    ui.restoredWorkspaceID.reset();
  });
}

} // namespace velmora

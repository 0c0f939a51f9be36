#include "Velmora/shell/NoticeActions.h"

#include "Velmora/store/AppStore.h"

namespace velmora {

void openRestoredWorkspace(AppStore& store, const OpenRestoredWorkspace& openWorkspace) {
  const NoticeState state = noticeStateOf(store);
  if (!canOpenRestoredWorkspace(state, store.archive()) || !state.restoredWorkspaceID || !openWorkspace) return;
  const QString id = *state.restoredWorkspaceID;
  openWorkspace(id, [&store, id] {
    // Once the workspace shows, which may be after the leave question; a
    // notice that took this one's place meanwhile stays.
    if (store.archive().session.workspaceID != id) return;
    const InterfaceState& ui = store.interface();
    if (ui.notice != kWorkspaceRestoredNotice || ui.restoredWorkspaceID != id) return;
    store.updateInterface([](InterfaceState& next) {
      next.notice.reset();
      next.restoredWorkspaceID.reset();
    });
  });
}

} // namespace velmora

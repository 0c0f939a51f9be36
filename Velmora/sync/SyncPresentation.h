#pragma once
// The window brought in line after sync installed a library it received:
// when the shown workspace changed, the one it left gives up its
// presentation (camera written back, card sizes and discovery dropped) and
// the card and connection selections, a pending reveal and a pending
// hand-off into new writing clear; when it stayed, a selected card stays
// only while the workspace still holds it and it is available. Then, always
// and in this order: the history screen's snapshots are redacted, workspace
// availability, the selected connection and the canvas suggestions are
// reconciled. GUI thread only.

#include <QString>

#include <optional>

namespace velmora {

class AppStore;

void reconcileSyncPresentation(AppStore& store, const std::optional<QString>& previousWorkspace);

} // namespace velmora

#pragma once
// The modal questions the store's operations ask, shown as the desktop's
// dialogs: choosing and confirming a backup to restore, keeping an exploring
// workspace before leaving it, confirming a workspace removal, and confirming
// that the history is cleared.

#include "Velmora/activity/ClearHistoryAlert.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/LeaveCheck.h"
#include "Velmora/store/RemovalRules.h"

namespace velmora {

// The file dialog ("Choose backup", JSON files only) and the confirmation
// alert ("Replace this library?", buttons "Cancel", the default, then
// "Restore backup").
class DialogRestorePresenter final : public RestorePresenter {
public:
  std::optional<QString> chooseFile() override;
  bool confirm(const QString& filename, bool synced, bool recovery) override;
};

// The alert "Keep this workspace?" with a name field holding the title and
// the buttons "Save workspace", "Don’t save" and "Cancel".
class DialogKeepWorkspacePresenter final : public KeepWorkspacePresenter {
public:
  KeepWorkspaceAnswer ask(const QString& title) override;
};

// The modal message box of a removal confirmation.
class DialogRemovalAlertPresenter final : public RemovalAlertPresenter {
public:
  bool confirm(const RemovalAlert& alert) override;
};

// The alert "Clear history?" with "Cancel" (the escape button) and the
// destructive "Clear history".
class DialogClearHistoryPresenter final : public ClearHistoryPresenter {
public:
  bool confirm(const ClearHistoryAlert& alert) override;
};

} // namespace velmora

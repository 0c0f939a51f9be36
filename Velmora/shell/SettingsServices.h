#pragma once
// What the settings screen works with beyond the store: the restore
// controller, the updater, the sections other parts register, and the
// questions and outside actions it asks for (each replaceable in tests).

#include "Velmora/import/views/NotionImportServices.h"
#include "Velmora/intelligence/views/AiSettingsPage.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velmora {

class AppUpdates;
class BackupRestoreController;
class SettingsRegistry;

// Asks for a folder and gives it to `chosen`, at once or later; none when
// the user cancelled.
using FolderChooser = std::function<void(QWidget* parent, std::function<void(std::optional<QString>)> chosen)>;
// The file dialog (ours, not the desktop's, so it behaves the same
// everywhere): folders only, new folders allowed, "Use for backups". It
// opens over the window and answers when it closes, never running a loop of
// its own: the settings page that asked may be made again meanwhile.
void chooseBackupFolderWithDialog(QWidget* parent, std::function<void(std::optional<QString>)> chosen);

struct SettingsServices {
  BackupRestoreController* backupRestore = nullptr;
  AppUpdates* updates = nullptr;
  const SettingsRegistry* registry = nullptr;
  FolderChooser chooseFolder = chooseBackupFolderWithDialog;
  DisconnectConfirmation confirmDisconnect = askToDisconnect;
  // Shows a folder in the file manager.
  std::function<void(const QString& folder)> openFolder;
  // Writes the library at once (then a backup is asked for); the default
  // starts the store's save without waiting for it.
  std::function<void()> flush;
  // The import sheet's; without a disk and work queue no sheet is shown.
  NotionImportServices notionImport;
};

} // namespace velmora

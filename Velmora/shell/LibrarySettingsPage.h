#pragma once
// The Library page of the settings: the sections other parts register
// (the activity history), the Notion import entry, and the backups: the
// folder the daily backup is written to, and restoring a saved copy over the
// library. The backup folder is read from the preferences when the page is
// made and written there (then the library is flushed) when one is chosen.

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/shell/SettingsServices.h"

#include <QPointer>
#include <QWidget>

namespace velmora {

class AppStore;
class ControlButton;
class SettingsIssueText;
class SettingsRow;

// The folder of earlier Notion imports beside the library file.
QString notionImportsFolder(const QString& libraryFile);

class LibrarySettingsPage final : public QWidget {
  Q_OBJECT
public:
  LibrarySettingsPage(AppStore& store, const SettingsServices& services, Appearance appearance,
                      QWidget* parent = nullptr);

  // Asks for a folder; a chosen one is shown, stored under "backupFolder"
  // and the library is flushed.
  void chooseBackupFolder();
  void refresh();

  const QString& backupFolder() const { return backupFolder_; }
  ControlButton* importButton() const { return import_; }
  ControlButton* previousImportsButton() const { return previousImports_; }
  SettingsRow* backupRow() const { return backupRow_; }
  ControlButton* backupButton() const { return backupButton_; }
  ControlButton* restoreButton() const { return restore_; }
  SettingsIssueText* restoreIssue() const { return restoreIssue_; }

private:
  AppStore& store_;
  SettingsServices services_;
  QString backupFolder_;
  ControlButton* import_ = nullptr;
  ControlButton* previousImports_ = nullptr;
  SettingsRow* backupRow_ = nullptr;
  ControlButton* backupButton_ = nullptr;
  ControlButton* restore_ = nullptr;
  SettingsIssueText* restoreIssue_ = nullptr;
};

} // namespace velmora

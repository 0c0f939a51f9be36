/*
 * Lays the sections out once in the constructor and leaves what can change to refresh(), which
 * rewrites the buttons, the backup row and the issue text from the store, backupFolder_ and the
 * restore controller. Signals from the controller, the store and its save pipeline lead there. A
 * chosen folder comes back through a callback that can outlive the page, so the callback stores
 * the folder and starts the save first and touches the page last.
 */
#include "Velmora/shell/LibrarySettingsPage.h"

#include "Velmora/store/Preferences.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/controls/WindowQuestion.h"
#include "Velmora/shell/SettingsRegistry.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/PreferenceKeys.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString restoreTitle(BackupRestoreController::Phase phase) {
  switch (phase) {
  case BackupRestoreController::Phase::reading: return QStringLiteral("Checking…");
  case BackupRestoreController::Phase::restoring: return QStringLiteral("Restoring…");
  // Every phase but the two above shares the resting title, which is also the one shown without a
  // controller.
  default: return QStringLiteral("Restore…");
  }
}

} // namespace

// The answer arrives through `chosen`, with nullopt when the dialog is cancelled. `chosen` is
// called without a check, so it must hold a function.
void chooseBackupFolderWithDialog(QWidget* parent, std::function<void(std::optional<QString>)> chosen) {
  auto* dialog = new QFileDialog(parent);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // In this mode the selection is a folder; ShowDirsOnly below takes effect only together with it.
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Use for backups"));
  openOverWindow(dialog, dialog, [dialog, chosen = std::move(chosen)](int result) {
    // A cancelled dialog can still name a folder here, so the result is tested before the list is
    // used.
    const QStringList files = dialog->selectedFiles();
    chosen(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.front()) : std::nullopt);
  });
}

// For /data/library.db this gives /data/Notion Imports. It only forms the path; whether the folder
// exists is for the caller to test.
QString notionImportsFolder(const QString& libraryFile) {
  return QFileInfo(libraryFile).dir().filePath(QStringLiteral("Notion Imports"));
}

LibrarySettingsPage::LibrarySettingsPage(AppStore& store, const SettingsServices& services, Appearance appearance,
                                         QWidget* parent)
    : QWidget(parent), store_(store), services_(services) {
  backupFolder_ = store.preferences().value(preferenceKeys::backupFolder).toString();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(28);

  // These sections are added first and so stand above Import and Backups. A factory may return
  // null, and its section is then left out.
  if (services_.registry)
    for (const SettingsSectionFactory& make : services_.registry->sections(SettingsPage::library))
      if (QWidget* section = make(SettingsSectionContext{store, appearance}, this)) column->addWidget(section);

  auto* importing = new SettingsSection(QStringLiteral("Import"), appearance, this);
  import_ = makeSettingsActionButton(QStringLiteral("Import…"), ControlEmphasis::secondary, false, appearance);
  import_->setAccessibleName(QStringLiteral("Import from Notion"));
  connect(import_, &ControlButton::clicked, this, [this] {
    // Tested again at the click, so a click that arrives before refresh() has disabled the button
    // opens no import.
    if (!store_.readOnly()) store_.updateInterface([](InterfaceState& ui) { ui.showNotionImport = true; });
  });
  importing->addRow(new SettingsRow(QStringLiteral("Notion"),
                                    QStringLiteral("Bring in pages, tables, and connections from an export."), import_,
                                    appearance));
  const QString imports = notionImportsFolder(store.file());
  // Looked up once, while the page is made: without the folder the button is not created and
  // previousImportsButton() returns null. A folder that appears later shows up when the page is
  // next made.
  if (QFileInfo::exists(imports)) {
    previousImports_ =
        makeSettingsActionButton(QStringLiteral("Previous imports"), ControlEmphasis::quiet, false, appearance);
    connect(previousImports_, &ControlButton::clicked, this, [this, imports] {
      if (services_.openFolder)
        services_.openFolder(imports);
      else
        QDesktopServices::openUrl(QUrl::fromLocalFile(imports));
    });
    importing->addRow(previousImports_);
  }
  column->addWidget(importing);

  auto* backups = new SettingsSection(QStringLiteral("Backups"), appearance, this);
  // The empty title here and the empty detail of its row are filled in by the refresh() that ends
  // the constructor.
  backupButton_ = makeSettingsActionButton(QString(), ControlEmphasis::secondary, false, appearance);
  connect(backupButton_, &ControlButton::clicked, this, &LibrarySettingsPage::chooseBackupFolder);
  backupRow_ = new SettingsRow(QStringLiteral("Automatic daily backup"), QString(), backupButton_, appearance);
  backups->addRow(backupRow_);
  restore_ = makeSettingsActionButton(QStringLiteral("Restore…"), ControlEmphasis::secondary, false, appearance);
  restore_->setAccessibleName(QStringLiteral("Restore backup"));
  connect(restore_, &ControlButton::clicked, this, [this] {
    if (services_.backupRestore) services_.backupRestore->choose();
  });
  backups->addRow(new SettingsRow(QStringLiteral("Restore a backup"),
                                  QStringLiteral("Replace this library with a saved copy."), restore_, appearance));
  restoreIssue_ = new SettingsIssueText(QString(), appearance);
  backups->addRow(restoreIssue_);
  column->addWidget(backups);

  if (services_.backupRestore)
    connect(services_.backupRestore, &BackupRestoreController::changed, this, &LibrarySettingsPage::refresh);
  connect(&store, &AppStore::readOnlyChanged, this, &LibrarySettingsPage::refresh);
  connect(&store.saving(), &SavePipeline::heldChanged, this, &LibrarySettingsPage::refresh);
  refresh();
}

void LibrarySettingsPage::refresh() {
  import_->setEnabled(!store_.readOnly());

  const bool none = backupFolder_.isEmpty();
  // The row shows only the last part of the path and the tooltip all of it: for
  // /mnt/copies/Velmora the row reads "Velmora".
  backupRow_->setDetail(none ? QStringLiteral("Choose where to save a copy of your library.")
                             : QFileInfo(backupFolder_).fileName());
  backupRow_->setToolTip(none ? QStringLiteral("Save daily backups to a folder you choose") : backupFolder_);
  setSettingsButtonTitle(backupButton_, none ? QStringLiteral("Choose folder…") : QStringLiteral("Change…"));
  backupButton_->setAccessibleName(none ? QStringLiteral("Choose backup folder")
                                        : QStringLiteral("Change backup folder"));

  const BackupRestoreController* restore = services_.backupRestore;
  // Without a controller the phase counts as idle, which settles the title only; the button below
  // also asks for the controller itself and stays disabled.
  const auto phase = restore ? restore->phase() : BackupRestoreController::Phase::idle;
  setSettingsButtonTitle(restore_, restoreTitle(phase));
  restore_->setEnabled(restore && phase == BackupRestoreController::Phase::idle);
  const std::optional<QString> error = restore ? restore->error() : std::nullopt;
  restoreIssue_->setVisible(error.has_value());
  restoreIssue_->setMessage(error.value_or(QString()));
}

void LibrarySettingsPage::chooseBackupFolder() {
  if (!services_.chooseFolder) return;
  // The answer may come once this page was made again (a change of look):
  // the folder is the library's, and the page shows it if it is still here.
  services_.chooseFolder(window(), [page = QPointer<LibrarySettingsPage>(this), store = QPointer<AppStore>(&store_),
                                    flush = services_.flush](std::optional<QString> chosen) {
    // From here only the store has to be alive: `flush` was copied into the callback and works
    // without the page. A cancelled or empty choice leaves the earlier folder in place.
    if (!chosen || chosen->isEmpty() || !store) return;
    // Turns /mnt/copies/ into /mnt/copies. With the slash at the end, fileName() in refresh()
    // would be empty and the row would name no folder.
    const QString folder = QDir::cleanPath(*chosen);
    // Stored before the flush, so that the save started below finds the new folder.
    store->preferences().setValue(preferenceKeys::backupFolder, folder);
    // The library is written at once, and with it the day's backup goes to
    // the new folder.
    if (flush)
      flush();
    else
      store->saving().flushAsync();
    if (!page) return;
    page->backupFolder_ = folder;
    page->refresh();
  });
}

} // namespace velmora

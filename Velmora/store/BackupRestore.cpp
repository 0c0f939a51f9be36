// Restore from a backup: the dialogue, the commit and the in-memory swap.
#include "Velmora/store/BackupRestore.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/StoreAccess.h"

#include "core/foundation/Identifiers.h"
#include "core/storage/LibraryDisk.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>

#include <thread>

namespace velmora {

namespace {

// Runs `work` on a thread of its own; the future is fulfilled there.
template <class T>
QFuture<T> runDetached(std::function<T()> work) {
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  std::thread([promise, work = std::move(work)] {
    promise->addResult(work());
    promise->finish();
  }).detach();
  return future;
}

WritingAssetStore attachmentsBeside(const QString& file) {
  return WritingAssetStore(QFileInfo(file).absoluteDir().filePath(QStringLiteral("Attachments")));
}

} // namespace

// ---- texts and dialogs ----

QString restoreConfirmationDetail(const QString& filename, bool synced, bool recovery) {
  QString detail = QStringLiteral("Restore “") + filename + QStringLiteral("”? ");
  detail += recovery ? QStringLiteral("The unreadable library will be preserved for recovery.")
                     : QStringLiteral("Your current library will be saved as a recovery copy before it is replaced.");
  if (synced) detail += QStringLiteral(" Restored writing will also sync to your other Macs.");
  return detail;
}

QString restoreFailureMessage(const QString& description) {
  return QStringLiteral("Couldn’t restore that backup: ") + description + QStringLiteral(" Your current library was kept.");
}

std::optional<QString> DialogRestorePresenter::chooseFile() {
  QFileDialog dialog;
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("JSON (*.json)"));
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose backup"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

bool DialogRestorePresenter::confirm(const QString& filename, bool synced, bool recovery) {
  QMessageBox alert;
  alert.setText(QStringLiteral("Replace this library?"));
  alert.setInformativeText(restoreConfirmationDetail(filename, synced, recovery));
  alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* restore = alert.addButton(QStringLiteral("Restore backup"), QMessageBox::DestructiveRole);
  alert.exec();
  return alert.clickedButton() == restore;
}

// ---- the commit and the swap ----

std::expected<std::optional<QString>, QString> commitBackupRestore(AppStore& store, const Archive& archive,
                                                                   NavigationHistory* navigation) {
  Archive prepared = archive;
  // The library keeps its identity towards the sync service; the activity
  // replica belongs to that identity, so it comes along with it.
  prepared.sync = store.archive().sync;
  prepared.activitySync = store.archive().activitySync;
  prepared.collection.version = prepared.sync ? 2 : 1;

  std::shared_ptr<SyncCaptureSeam> capture = StoreAccess::syncCapture(store).clone();
  std::expected<Archive, SyncCaptureError> captured = capture->prepare(prepared);
  if (!captured) return std::unexpected(captured.error().message);
  prepared = std::move(*captured);

  LibraryDisk& disk = StoreAccess::disk(store);
  std::optional<QString> safetyCopy;
  if (!store.readOnly()) {
    const QString path = QFileInfo(store.file()).absoluteDir().filePath(QStringLiteral("before-restore-") +
                                                                        newIdentifier() + QStringLiteral(".json"));
    if (auto written = disk.write(store.archiveIncludingViewports(), path); !written)
      return std::unexpected(written.error().description());
    safetyCopy = path;
  }
  const bool replacing = store.readOnly() || store.storageError() || store.replacingDamagedFile();
  auto written = replacing ? disk.replaceDamaged(prepared, store.file()) : disk.write(prepared, store.file());
  if (!written) return std::unexpected(written.error().description());

  StoreAccess::clearStorageState(store);
  restoreArchive(store, prepared, false, navigation);
  StoreAccess::setSyncCapture(store, std::move(capture));
  const bool needsSave = !(store.archiveIncludingViewports() == prepared);
  StoreAccess::setArchiveNeedsSave(store, needsSave);
  if (needsSave) store.scheduleSave();
  StoreAccess::neighbours(store).backups().backupInBackground(store, store.archive(), false);
  if (ReminderSeam* reminders = store.reminders()) reminders->synchronize(false);
  return safetyCopy;
}

void restoreArchive(AppStore& store, Archive archive, bool preservingSync, NavigationHistory* navigation) {
  if (navigation) navigation->clear();
  store.searchSession().restore(SearchSnapshot{});
  store.setShowSettings(false);
  store.setBrowserDestination(std::nullopt);
  store.setBrowsingTasks(false);
  store.librarySession().restore(LibrarySnapshot{});
  store.taskSession().reset();
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
  StoreAccess::cancelScheduledSave(store);
  StoreAccess::forgetCanvasCameras(store);
  store.setSelectedConnection(std::nullopt);

  const Timestamp now = store.clock().now();
  if (!archive.activity) archive.activity = StoreAccess::neighbours(store).activity().newLedger(now, true);
  if (preservingSync) {
    archive.sync = store.archive().sync;
    archive.activity = store.archive().activity;
    archive.activitySync = store.archive().activitySync;
  }
  archive.collection.version = archive.sync ? 2 : 1;
  StoreAccess::presentation(store) = archive.presentation.value_or(LibraryPresentation{});
  store.setArchive(std::move(archive));
  store.stabilizeSidebar();
  for (OpenEditorSeam* editor : StoreAccess::openEditors(store)) editor->restorePositionFromPresentation();
  StoreAccess::setLastLocalEdit(store, now);
  ContentOperationsSeam& content = StoreAccess::neighbours(store).contentOperations();
  content.reconcileWorkspaceAvailability(store);
  content.reconcileSuggestions(store);
}

// ---- the controller ----

BackupRestoreController::BackupRestoreController(AppStore& store, RestorePresenter& presenter,
                                                 NavigationHistory* navigation, QObject* parent)
    : QObject(parent), store_(&store), presenter_(presenter), navigation_(navigation) {
  LibraryDisk* disk = &StoreAccess::disk(store);
  read_ = [disk](QString file) {
    return runDetached<std::expected<Archive, QString>>([disk, file]() -> std::expected<Archive, QString> {
      auto read = disk->read(file);
      if (!read) return std::unexpected(read.error().description());
      return std::move(*read);
    });
  };
  prepare_ = [](Archive archive, WritingAssetStore destination, WritingAssetStore source) {
    return runDetached<RestoreResult>([archive = std::move(archive), destination, source]() -> RestoreResult {
      auto copied = destination.copyReferenced(archive, source);
      if (!copied) return std::unexpected(copied.error().description());
      return {};
    });
  };
}

void BackupRestoreController::setPhase(Phase phase) {
  if (phase_ == phase) return;
  phase_ = phase;
  Q_EMIT changed();
}

void BackupRestoreController::choose() {
  if (phase_ != Phase::idle || !store_) return;
  error_.reset();
  setPhase(Phase::choosing);
  const std::optional<QString> file = presenter_.chooseFile();
  if (!file) {
    setPhase(Phase::idle);
    return;
  }
  const QString id = newIdentifier();
  operationID_ = id;
  setPhase(Phase::reading);
  read_(*file).then(this, [this, id, file = *file](std::expected<Archive, QString> read) {
    if (operationID_ != id) return;  // cancelled or superseded: silent
    if (!read) return fail(id, read.error());
    confirmAndRestore(id, file, std::move(*read));
  });
}

void BackupRestoreController::confirmAndRestore(const QString& id, const QString& file, Archive archive) {
  if (!store_) return close(id);
  setPhase(Phase::confirming);
  if (!presenter_.confirm(QFileInfo(file).fileName(), store_->archive().sync.has_value(), store_->readOnly()))
    return close(id);
  setPhase(Phase::restoring);
  prepare_(archive, attachmentsBeside(store_->file()), attachmentsBeside(file))
      .then(this, [this, id, archive](RestoreResult prepared) {
        if (!prepared) return fail(id, prepared.error());
        if (!store_) return close(id);
        auto committed = commitBackupRestore(*store_, archive, navigation_);
        if (!committed) return fail(id, committed.error());
        if (IntelligenceSeam* intelligence = store_->intelligence()) intelligence->resetIndex();
        close(id);
      });
}

void BackupRestoreController::fail(const QString& id, const QString& description) {
  if (operationID_ == id) {
    error_ = restoreFailureMessage(description);
    Q_EMIT changed();
  }
  close(id);
}

void BackupRestoreController::close(const QString& id) {
  if (operationID_ != id) return;
  operationID_.reset();
  setPhase(Phase::idle);
}

void BackupRestoreController::cancelUnconfirmed() {
  if (phase_ != Phase::reading) return;
  operationID_.reset();
  setPhase(Phase::idle);
}

} // namespace velmora

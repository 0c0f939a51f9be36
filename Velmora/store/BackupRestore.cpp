// Restore from a backup: the dialogue, the commit and the in-memory swap.
#include "Velmora/store/BackupRestore.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/Pending.h"
#include "core/storage/LibraryDisk.h"

#include <QDir>
#include <QFileInfo>

namespace velmora {

namespace {

// Attachments live in a folder next to the library file itself: /data/library.json gives
// /data/Attachments. The same rule serves the current library and the chosen backup, so a backup
// is expected to have its own folder beside it.
WritingAssetStore attachmentsBeside(const QString& file) {
  return WritingAssetStore(QFileInfo(file).absoluteDir().filePath(QStringLiteral("Attachments")));
}

// The promise is shared because the callback that fulfils it runs after the function that made it
// has returned; capturing the pointer by value keeps it alive until then.
template <class T>
std::shared_ptr<Promise<T>> startedPromise() {
  auto promise = std::make_shared<Promise<T>>();
  return promise;
}

} // namespace

// ---- texts ----

QString restoreConfirmationDetail(const QString& filename, bool synced, bool recovery) {
  // `recovery` is the store's read-only state. It chooses the sentence that matches commit(),
  // which writes a safety copy only when the library isn't read-only.
  QString detail = QStringLiteral("Restore “") + filename + QStringLiteral("”? ");
  detail += recovery ? QStringLiteral("The unreadable library will be preserved for recovery.")
                     : QStringLiteral("Your current library will be saved as a recovery copy before it is replaced.");
  if (synced) detail += QStringLiteral(" Restored writing will also sync to your other computers.");
  return detail;
}

// The description lands between two sentences with no punctuation added after it, so it should end
// with its own full stop.
QString restoreFailureMessage(const QString& description) {
  return QStringLiteral("Couldn’t restore that backup: ") + description +
         QStringLiteral(" Your current library was kept.");
}

// Zero has no wording of its own; install() calls this only for a count above 0.
QString restoredWithoutAttachmentsNotice(int missing) {
  if (missing == 1)
    return QStringLiteral("Backup restored. 1 attachment wasn’t in it, so its block is shown without its file.");
  return QStringLiteral("Backup restored. %1 attachments weren’t in it, so their blocks are shown without their files.")
      .arg(missing);
}

// ---- the in-memory swap ----

void restoreArchive(AppStore& store, Archive archive, bool preservingSync, NavigationHistory* navigation) {
  // Navigation, search, library page, tasks and discovery still refer to the old library, so they
  // are cleared before the value is swapped. Dropping the scheduled save and the live canvas
  // cameras keeps old state from being applied to the restored archive.
  if (navigation) navigation->clear();
  store.searchSession().restore(SearchSnapshot{});
  store.librarySession().restore(LibrarySnapshot{});
  store.taskSession().reset();
  if (WorkspaceDiscoverySeam* discovery = store.discovery()) discovery->cancel();
  store.saving().cancelScheduled();
  store.viewports().forgetCanvasCameras();
  store.updateInterface([](InterfaceState& ui) {
    ui.showSettings = false;
    ui.browserDestination.reset();
    ui.browsingTasks = false;
    ui.selectedConnection.reset();
    ui.connectionRemovalUndo.reset();
    ui.workspaceRemovalUndo.reset();
    ui.restoredWorkspaceID.reset();
  });

  const Timestamp now = store.clock().now();
  // The new ledger stays only when `preservingSync` is false; otherwise the store's own ledger
  // replaces it just below. Those reads of store.archive() must come before setArchive(), which
  // overwrites their source.
  if (!archive.activity) archive.activity = store.neighbours().activity().newLedger(now, true);
  if (preservingSync) {
    archive.sync = store.archive().sync;
    archive.activity = store.archive().activity;
    archive.activitySync = store.archive().activitySync;
  }
  // The version follows from the sync record: 2 with one, 1 without. It is set after the block
  // above, which can change `archive.sync`.
  archive.collection.version = archive.sync ? 2 : 1;
  // Taken before the archive is moved away on the next line, and needed by
  // restorePositionsFromPresentation() below.
  store.viewports().presentation() = archive.presentation.value_or(LibraryPresentation{});
  store.setArchive(std::move(archive));
  store.stabilizeSidebar();
  store.editors().restorePositionsFromPresentation();
  store.transactions().noteLocalEdit(now);
  ContentOperationsSeam& content = store.neighbours().contentOperations();
  // Both work on the store, so they run once it holds the restored archive. Anything they change
  // is not yet in the file, which install() detects by comparing.
  content.reconcileWorkspaceAvailability(store);
  content.reconcileSuggestions(store);
}

// ---- the controller ----

BackupRestoreController::BackupRestoreController(AppStore& store, LibraryDisk& disk, RestorePresenter& presenter,
                                                 NavigationHistory* navigation, QObject* parent)
    : QObject(parent), store_(&store), disk_(disk), presenter_(presenter), navigation_(navigation) {
  // Turns the disk's callback into a Pending and its error into plain text. The disk is captured
  // by reference and must outlive this reader.
  read_ = [&disk](QString file) {
    auto promise = startedPromise<std::expected<Archive, QString>>();
    disk.enqueueRead(file, [promise](StorageResult<Archive> read) {
      if (read)
        promise->fulfil(std::move(*read));
      else
        promise->fulfil(std::unexpected(read.error().description()));
    });
    return promise->pending();
  };
}

BackupRestoreController::~BackupRestoreController() = default;

void BackupRestoreController::setPhase(Phase phase) {
  if (phase_ == phase) return;
  phase_ = phase;
  Q_EMIT changed();
}

void BackupRestoreController::choose() {
  if (phase_ != Phase::idle || !store_) return;
  error_.reset();
  setPhase(Phase::choosing);
  // The answer may come after the controller has been destroyed; the guarded pointer then turns it
  // into nothing.
  presenter_.chooseFile([self = QPointer<BackupRestoreController>(this)](std::optional<QString> file) {
    if (self) self->read(file);
  });
}

void BackupRestoreController::read(const std::optional<QString>& file) {
  // Only the first answer counts: it moves the phase on, so a repeated one is ignored. No file
  // chosen returns to idle without an error.
  if (phase_ != Phase::choosing) return;
  if (!file || !store_) {
    setPhase(Phase::idle);
    return;
  }
  // Each read gets a fresh id. If A is cancelled and B started, A's late result finds
  // `operationID_` equal to B and is dropped.
  const QString id = newIdentifier();
  operationID_ = id;
  setPhase(Phase::reading);
  read_(*file).then(this, [this, id, file = *file](std::expected<Archive, QString> read) {
    if (operationID_ != id) return; // cancelled or superseded: silent
    if (!read) return fail(id, read.error());
    confirmAndRestore(id, file, std::move(*read));
  });
}

void BackupRestoreController::confirmAndRestore(const QString& id, const QString& file, Archive archive) {
  if (!store_) return close(id);
  // From here cancelUnconfirmed() has no effect, so the dialogue's answer decides whether the
  // restore goes on.
  setPhase(Phase::confirming);
  presenter_.confirm(
      QFileInfo(file).fileName(), store_->archive().sync.has_value(), store_->readOnly(),
      [self = QPointer<BackupRestoreController>(this), id, file, archive = std::move(archive)](bool confirmed) mutable {
        if (!self || self->operationID_ != id) return;
        if (!confirmed || !self->store_) return self->close(id);
        self->restore(id, file, std::move(archive));
      });
}

void BackupRestoreController::restore(const QString& id, const QString& file, Archive archive) {
  setPhase(Phase::restoring);
  const WritingAssetStore destination = attachmentsBeside(store_->file());
  const WritingAssetStore source = attachmentsBeside(file);
  // Attachments are copied off the GUI thread and before the library is touched, so a failure here
  // leaves the current library in place. The size of the result is the number of attachments that
  // were missing.
  runOnQueue(work_, [archive, destination, source]() -> RestoreResult {
    auto copied = destination.copyAvailable(archive, source);
    if (!copied) return std::unexpected(copied.error().description());
    return int(copied->size());
  }).then(this, [this, id, archive](RestoreResult prepared) {
    if (!prepared) return fail(id, prepared.error());
    if (!store_) return close(id);
    commit(id, archive, *prepared);
  });
}

void BackupRestoreController::commit(const QString& id, Archive archive, int missingAttachments) {
  AppStore& store = *store_;
  // The library keeps its identity towards the sync service; the activity
  // replica belongs to that identity, so it comes along with it.
  archive.sync = store.archive().sync;
  archive.activitySync = store.archive().activitySync;
  archive.collection.version = archive.sync ? 2 : 1;

  std::optional<std::pair<Archive, QString>> safetyCopy;
  if (!store.readOnly()) {
    const QString path = QFileInfo(store.file())
                             .absoluteDir()
                             .filePath(QStringLiteral("before-restore-") + newIdentifier() + QStringLiteral(".json"));
    // Taken with the live view state. The fresh identifier in its name keeps a second restore from
    // overwriting the first one's copy.
    safetyCopy.emplace(store.archiveIncludingViewports(), path);
  }
  SavePipeline& saving = store.saving();
  // Must be worked out before hold(): readOnly() is also true while saving is held, so asking
  // afterwards would give true for a healthy library as well.
  const bool replacing = store.readOnly() || saving.error() || saving.replacingDamagedFile();
  // Nothing is saved, and nothing changes the library, until the restore ends.
  saving.hold();

  // prepare() works on a clone, so the store's own capture cache stays as it was if the restore
  // fails. install() adopts the clone only after the file is written.
  std::shared_ptr<SyncCaptureSeam> capture = saving.captureCache()->clone();
  using Captured = std::expected<Archive, SyncCaptureError>;
  runOnQueue(work_, [capture, archive]() -> Captured { return capture->prepare(archive); })
      .then(this, [this, id, capture, replacing, missingAttachments,
                   safetyCopy = std::move(safetyCopy)](Captured captured) mutable {
        if (!captured) {
          // Each failure after hold() has to release it, or the store would stay read-only and
          // unsaved.
          if (store_) store_->saving().release();
          return fail(id, captured.error().message);
        }
        auto written = startedPromise<StorageResult<void>>();
        disk_.enqueueRestore(*captured, store_ ? store_->file() : QString(), replacing, std::move(safetyCopy),
                             [written](StorageResult<void> result) { written->fulfil(std::move(result)); });
        written->pending().then(
            this, [this, id, capture, missingAttachments, prepared = std::move(*captured)](StorageResult<void> result) {
              if (!result) {
                if (store_) store_->saving().release();
                return fail(id, result.error().description());
              }
              install(id, prepared, capture, missingAttachments);
            });
      });
}

// Runs only after the restored file was written, and brings the store in line with it. Saving
// stays held during the swap and is released once the new cache and the save state are set.
void BackupRestoreController::install(const QString& id, const Archive& prepared,
                                      std::shared_ptr<SyncCaptureSeam> capture, int missingAttachments) {
  if (!store_) return close(id);
  AppStore& store = *store_;
  store.leaveReadOnly();
  // Sync state is not preserved here because commit() already carried it into `prepared`.
  restoreArchive(store, prepared, false, navigation_);
  SavePipeline& saving = store.saving();
  saving.setCaptureCache(std::move(capture));
  // `prepared` is what the file holds. A new ledger or a reconciled workspace makes the store
  // differ from it, and a save is then scheduled.
  const bool needsSave = !(store.archiveIncludingViewports() == prepared);
  saving.setNeedsSave(needsSave);
  saving.release();
  if (needsSave) saving.schedule();
  store.neighbours().backups().backupInBackground(store, store.archive(), false);
  if (ReminderSeam* reminders = store.reminders()) reminders->synchronize(false);
  if (IntelligenceSeam* intelligence = store.intelligence()) intelligence->resetIndex();
  if (missingAttachments > 0)
    store.updateInterface(
        [&](InterfaceState& ui) { ui.notice = restoredWithoutAttachmentsNotice(missingAttachments); });
  close(id);
}

void BackupRestoreController::fail(const QString& id, const QString& description) {
  // A stale operation reports nothing. The signal is sent here because a changed error alone
  // wouldn't trigger setPhase().
  if (operationID_ == id) {
    error_ = restoreFailureMessage(description);
    Q_EMIT changed();
  }
  close(id);
}

void BackupRestoreController::close(const QString& id) {
  // Ids that are no longer current are ignored, so a late step can't end a newer operation.
  if (operationID_ != id) return;
  operationID_.reset();
  setPhase(Phase::idle);
}

void BackupRestoreController::cancelUnconfirmed() {
  // The read itself isn't stopped; clearing the id makes its result be dropped on arrival.
  if (phase_ != Phase::reading) return;
  operationID_.reset();
  setPhase(Phase::idle);
}

} // namespace velmora

// Saving: the 250 ms debounce, the one asynchronous save in flight (capture
// on the capture queue, write on the writer queue), the synchronous save and
// saving until nothing is left before quitting.
#include "Velmora/store/AppStore.h"

#include "Velmora/store/QueueFutures.h"

#include "core/storage/LibraryDisk.h"

#include <QFileInfo>
#include <QPointer>
#include <QPromise>

namespace velmora {

namespace {

using Capture = std::expected<Archive, SyncCaptureError>;

} // namespace

void AppStore::scheduleSave() {
  ++archiveRevision_;
  archiveNeedsSave_ = true;
  saveTask_.reset();
  QPointer<AppStore> self(this);
  saveTask_ = delays_.after(kSaveDelay, [self] {
    if (!self) return;
    // A standing error is enough to try again.
    if (self->archiveNeedsSave_ || self->storageError_) self->flushAsync();
  });
}

QFuture<bool> AppStore::flushAsync() {
  if (asynchronousSave_) return *asynchronousSave_;
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  asynchronousSave_ = promise->future();
  const QFuture<bool> result = *asynchronousSave_;
  runSave(promise);
  return result;
}

void AppStore::endSave(const std::shared_ptr<QPromise<bool>>& promise, bool result) {
  // Cleared before the waiters hear the result, so they may start another.
  asynchronousSave_.reset();
  promise->addResult(result);
  promise->finish();
}

void AppStore::runSave(const std::shared_ptr<QPromise<bool>>& promise) {
  if (readOnly_) return endSave(promise, false);
  const Archive snapshot = archiveIncludingViewports();
  // Read after the snapshot: positions it recorded are not changes during the save.
  const std::int64_t start = archiveRevision_;
  std::shared_ptr<SyncCaptureSeam> cache = syncCapture_->clone();

  runOnQueue(captureQueue_, [cache, snapshot]() -> Capture { return cache->prepare(snapshot); })
      .then(this, [this, promise, snapshot, start, cache](Capture captured) {
        // A failed capture still saves the writing: the snapshot goes to disk
        // with its replica fields as they stand, and the cache stays as it
        // was so the next capture sees the same changes.
        std::optional<QString> captureFailure;
        if (!captured) captureFailure = captured.error().message;
        const Archive prepared = captured ? std::move(*captured) : snapshot;

        if (archiveRevision_ != start || readOnly_) {
          scheduleSave();
          return endSave(promise, false);
        }

        persistAsync(prepared).then(this, [this, promise, snapshot, prepared, start, cache,
                                           captureFailure](StorageResult<void> written) {
          if (!written) {
            reportStorageFailure(written.error());
            return endSave(promise, false);
          }
          if (!captureFailure) syncCapture_ = cache;
          const std::int64_t end = archiveRevision_;
          mergeCaptured(&Archive::activity, snapshot, prepared);
          mergeCaptured(&Archive::activitySync, snapshot, prepared);
          mergeCaptured(&Archive::sync, snapshot, prepared);
          // The merges describe what was just written.
          if (end == start)
            archiveNeedsSave_ = false;
          else
            scheduleSave();
          setStorageError(captureFailure, true);
          neighbours_.backups().backupInBackground(*this, prepared, false);
          if (reminders_) reminders_->synchronize(true);
          endSave(promise, true);
        });
      });
}

template <class T>
void AppStore::mergeCaptured(std::optional<T> Archive::* field, const Archive& snapshot, const Archive& prepared) {
  // Changed during the save (an edit, a received row, a new ledger): keep it.
  if (!(archive_.*field == snapshot.*field)) return;
  if (archive_.*field == prepared.*field) return;
  Archive next = archive_;
  next.*field = prepared.*field;
  setArchive(std::move(next));
}

QFuture<StorageResult<void>> AppStore::persistAsync(Archive archive) {
  QPromise<StorageResult<void>> promise;
  QFuture<StorageResult<void>> written = promise.future();
  promise.start();
  disk_.enqueue(std::move(archive), file_, replacingDamagedFile_,
                [promise = std::move(promise)](StorageResult<void> result) mutable {
                  promise.addResult(std::move(result));
                  promise.finish();
                });
  return written.then(this, [this](StorageResult<void> result) {
    if (result) replacingDamagedFile_ = false;
    return result;
  });
}

bool AppStore::flush() {
  if (readOnly_) return false;
  // A save still capturing then finds the revision moved and writes nothing.
  ++archiveRevision_;
  saveTask_.reset();
  const Archive snapshot = archiveIncludingViewports();
  std::shared_ptr<SyncCaptureSeam> cache = syncCapture_->clone();
  Capture captured = cache->prepare(snapshot);
  std::optional<QString> captureFailure;
  if (!captured) captureFailure = captured.error().message;
  const Archive prepared = captured ? std::move(*captured) : snapshot;

  const StorageResult<void> written =
      replacingDamagedFile_ ? disk_.replaceDamaged(prepared, file_) : disk_.write(prepared, file_);
  if (!written) {
    reportStorageFailure(written.error());
    return false;
  }
  // The cache moves on only with a write that holds what it captured.
  if (!captureFailure) syncCapture_ = cache;
  replacingDamagedFile_ = false;
  // Nothing ran between the snapshot and here, so no comparison with it.
  auto adopt = [&](auto field) {
    if (archive_.*field == prepared.*field) return;
    Archive next = archive_;
    next.*field = prepared.*field;
    setArchive(std::move(next));
  };
  adopt(&Archive::sync);
  adopt(&Archive::activity);
  adopt(&Archive::activitySync);
  archiveNeedsSave_ = false;
  setStorageError(captureFailure, true);
  neighbours_.backups().backupInBackground(*this, prepared, false);
  if (reminders_) reminders_->synchronize(true);
  return true;
}

QFuture<bool> AppStore::finishPendingSave() {
  if (readOnly_) return QtFuture::makeReadyFuture(false);
  captureOpenEditorPositions();
  saveTask_.reset();
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  QFuture<bool> done = promise->future();
  continueFinishing(promise);
  return done;
}

namespace {

void resolve(const std::shared_ptr<QPromise<bool>>& promise, bool result) {
  promise->addResult(result);
  promise->finish();
}

} // namespace

void AppStore::continueFinishing(const std::shared_ptr<QPromise<bool>>& promise) {
  if (asynchronousSave_) {
    asynchronousSave_->then(this, [this, promise](bool) {
      if (blockingStorageError()) return resolve(promise, false);
      checkFinished(promise);
    });
    return;
  }
  checkFinished(promise);
}

void AppStore::checkFinished(const std::shared_ptr<QPromise<bool>>& promise) {
  // A library file missing from disk counts as unsaved.
  if (!archiveNeedsSave_ && !blockingStorageError() && QFileInfo::exists(file_)) {
    saveTask_.reset();
    return resolve(promise, true);
  }
  flushAsync().then(this, [this, promise](bool saved) {
    if (!saved && (blockingStorageError() || readOnly_)) return resolve(promise, false);
    continueFinishing(promise);
  });
}

} // namespace velmora

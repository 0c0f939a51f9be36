#include "Velmora/store/SavePipeline.h"

#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LatestLibrary.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/Pending.h"
#include "core/storage/LibraryDisk.h"
#include "core/storage/StorageSentences.h"

#include <QDir>

#include <QFileInfo>
#include <QPointer>

namespace velmora {

namespace {

using Capture = std::expected<Archive, SyncCaptureError>;

} // namespace

SavePipeline::SavePipeline(SaveHost& host, LibraryDisk& disk, DelayedCalls& delays, QString file,
                           std::shared_ptr<SyncCaptureSeam> capture, QObject* parent)
    : QObject(parent), host_(host), disk_(disk), delays_(delays), file_(std::move(file)), capture_(std::move(capture)) {}

SavePipeline::~SavePipeline() = default;

void SavePipeline::noteChange() {
  ++revision_;
  needsSave_ = true;
}

void SavePipeline::schedule() {
  noteChange();
  saveTask_.reset();
  // A hold's release asks again.
  if (held_) return;
  QPointer<SavePipeline> self(this);
  if (!longestWait_ && !overdue_)
    longestWait_ = delays_.after(kLongestWait, [self] {
      if (!self) return;
      std::unique_ptr<DelayedCall> task = std::move(self->longestWait_);
      self->startOverdueSave();
    });
  // Once the longest wait is over, every change asks for a save at once:
  // one that found the library moving under its capture tries again.
  saveTask_ = delays_.after(overdue_ ? std::chrono::milliseconds{0} : kSaveDelay, [self] {
    if (!self) return;
    // The handle is ours until this call returns.
    std::unique_ptr<DelayedCall> task = std::move(self->saveTask_);
    // A standing error is enough to try again.
    if (self->needsSave_ || self->error_) self->flushAsync();
  });
}

void SavePipeline::startOverdueSave() {
  if (held_ || !needsSave_) return;
  overdue_ = true;
  saveTask_.reset();
  // A save in flight finishes first; it schedules the next one itself.
  if (!saving_) flushAsync();
}

void SavePipeline::resetLongestWait() {
  longestWait_.reset();
  overdue_ = false;
}

void SavePipeline::cancelScheduled() {
  saveTask_.reset();
  resetLongestWait();
}

void SavePipeline::setError(std::optional<QString> message, bool captureOnly, std::optional<QString> detail) {
  if (!message) detail.reset();
  const bool changed =
      error_ != message || (message && captureOnly_ != captureOnly) || errorDetail_ != detail;
  error_ = std::move(message);
  errorDetail_ = std::move(detail);
  captureOnly_ = error_ && captureOnly;
  if (changed) Q_EMIT errorChanged();
}

void SavePipeline::reportWriteFailure(const StorageError& error) {
  const StorageProblem problem = describe(error, StorageActivity::saving, QDir::toNativeSeparators(file_));
  setError(problem.sentence, false, problem.detail);
}

Pending<bool> SavePipeline::join(Waiter after) {
  auto promise = std::make_shared<Promise<bool>>();
  Pending<bool> future = promise->pending();
  waiters_.push_back([promise, after = std::move(after)](bool result) {
    promise->fulfil(result);
    if (after) after(result);
  });
  return future;
}

Pending<bool> SavePipeline::flushAsync() {
  Pending<bool> joined = join();
  if (!saving_) startSave();
  return joined;
}

void SavePipeline::endSave(bool result) {
  saving_ = false;
  phase_ = Phase::idle;
  // Taken first, so a waiter may start another save.
  std::vector<Waiter> waiters = std::exchange(waiters_, {});
  for (Waiter& waiter : waiters) waiter(result);
}

void SavePipeline::startSave() {
  saving_ = true;
  if (held_) {
    afterRelease_.push_back([this] { startSave(); });
    return;
  }
  if (host_.libraryReadOnly()) return endSave(false);
  phase_ = Phase::capturing;
  const Archive snapshot = host_.snapshotForSave();
  // Read after the snapshot: positions it recorded are not changes during the save.
  const std::int64_t start = revision_;
  std::shared_ptr<SyncCaptureSeam> cache = capture_->clone();

  runOnQueue(captureQueue_, [cache, snapshot]() -> Capture { return cache->prepare(snapshot); })
      .then(this, [this, snapshot, start, cache](Capture captured) {
        // A failed capture still saves the writing: the snapshot goes to disk
        // with its replica fields as they stand, and the cache stays as it
        // was so the next capture sees the same changes.
        std::optional<QString> captureFailure;
        if (!captured) captureFailure = captured.error().message;
        const Archive prepared = captured ? std::move(*captured) : snapshot;
        if (revision_ != start || host_.libraryReadOnly() || held_) {
          schedule();
          return endSave(false);
        }
        write(snapshot, prepared, start, cache, captureFailure);
      });
}

void SavePipeline::write(const Archive& snapshot, const Archive& prepared, std::int64_t start,
                         std::shared_ptr<SyncCaptureSeam> cache, std::optional<QString> captureFailure) {
  phase_ = Phase::writing;
  Promise<StorageResult<void>> promise;
  Pending<StorageResult<void>> written = promise.pending();
  disk_.enqueue(prepared, file_, replacingDamagedFile_, [promise = std::move(promise)](StorageResult<void> result) mutable {
    promise.fulfil(std::move(result));
  });
  written.then(this, [this, snapshot, prepared, start, cache, captureFailure](StorageResult<void> result) {
    if (!result) {
      // Failed saves are retried on a timer of their own (StorageRecovery.h),
      // not at once for every change.
      resetLongestWait();
      reportWriteFailure(result.error());
      return endSave(false);
    }
    resetLongestWait();
    if (latest_) latest_->noteWritten(start);
    replacingDamagedFile_ = false;
    if (!captureFailure) capture_ = cache;
    const std::int64_t end = revision_;
    host_.adoptCaptured(snapshot, prepared);
    // What was adopted is what was just written.
    if (end == start)
      needsSave_ = false;
    else
      schedule();
    setError(captureFailure, true);
    host_.saved(prepared);
    endSave(true);
  });
}

bool SavePipeline::flush() {
  if (host_.libraryReadOnly() || held_) return false;
  // A save still capturing then finds the revision moved and writes nothing.
  ++revision_;
  saveTask_.reset();
  const Archive snapshot = host_.snapshotForSave();
  const std::int64_t start = revision_;
  std::shared_ptr<SyncCaptureSeam> cache = capture_->clone();
  Capture captured = cache->prepare(snapshot);
  std::optional<QString> captureFailure;
  if (!captured) captureFailure = captured.error().message;
  const Archive prepared = captured ? std::move(*captured) : snapshot;

  const StorageResult<void> written =
      replacingDamagedFile_ ? disk_.replaceDamaged(prepared, file_) : disk_.write(prepared, file_);
  resetLongestWait();
  if (!written) {
    reportWriteFailure(written.error());
    return false;
  }
  if (latest_) latest_->noteWritten(start);
  // The cache moves on only with a write that holds what it captured.
  if (!captureFailure) capture_ = cache;
  replacingDamagedFile_ = false;
  host_.adoptCaptured(snapshot, prepared);
  needsSave_ = false;
  setError(captureFailure, true);
  host_.saved(prepared);
  return true;
}

Pending<bool> SavePipeline::finishPendingSave() {
  if (host_.libraryReadOnly()) return fulfilled(false);
  host_.captureViewState();
  saveTask_.reset();
  auto promise = std::make_shared<Promise<bool>>();
  Pending<bool> done = promise->pending();
  continueFinishing(std::make_shared<Waiter>([promise](bool result) {
    promise->fulfil(result);
  }));
  return done;
}

void SavePipeline::continueFinishing(const std::shared_ptr<Waiter>& done) {
  if (held_) {
    afterRelease_.push_back([this, done] { continueFinishing(done); });
    return;
  }
  if (saving_) {
    join([this, done](bool) {
      if (blockingError()) return (*done)(false);
      checkFinished(done);
    });
    return;
  }
  checkFinished(done);
}

void SavePipeline::checkFinished(const std::shared_ptr<Waiter>& done) {
  // A library file missing from disk counts as unsaved.
  if (!needsSave_ && !blockingError() && QFileInfo::exists(file_)) {
    saveTask_.reset();
    return (*done)(true);
  }
  join([this, done](bool saved) {
    if (!saved && (blockingError() || host_.libraryReadOnly())) return (*done)(false);
    continueFinishing(done);
  });
  if (!saving_) startSave();
}

void SavePipeline::hold() {
  if (held_) return;
  held_ = true;
  saveTask_.reset();
  resetLongestWait();
  Q_EMIT heldChanged();
}

void SavePipeline::release() {
  if (!held_) return;
  held_ = false;
  Q_EMIT heldChanged();
  std::vector<std::function<void()>> waiting = std::exchange(afterRelease_, {});
  for (auto& resume : waiting) resume();
  // A save dropped by the hold is asked for again.
  if (needsSave_ && !saving_ && !saveTask_) schedule();
}

} // namespace velmora

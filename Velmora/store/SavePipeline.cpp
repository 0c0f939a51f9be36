#include "Velmora/store/SavePipeline.h"

#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LatestLibrary.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/Pending.h"
#include "core/storage/LibraryDisk.h"
#include "core/storage/StorageSentences.h"

#include <QDir>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <chrono>

// Beyond the header: a save whose first change had already waited
// kLongestWait writes what it captured even when the revision moved during
// the capture (the rest goes with the next save), and a change made while a
// save runs waits kLongestWait from when it was made, not from that save's
// end. Each save's start, capture, write and commit are logged
// ("velmora.save", monotonic seconds) for fault rounds run from outside.

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(saveLog, "velmora.save", QtWarningMsg)

using Capture = std::expected<Archive, SyncCaptureError>;

// Seconds on the monotonic clock, so an outside observer can line saves up
// with what it sent and when it killed the program.
double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void logSave(std::int64_t revision, const char* step) {
  qCInfo(saveLog, "save of %lld %s at %.3f", static_cast<long long>(revision), step, monotonicSeconds());
}

} // namespace

SavePipeline::SavePipeline(SaveHost& host, LibraryDisk& disk, DelayedCalls& delays, QString file,
                           std::shared_ptr<SyncCaptureSeam> capture, QObject* parent)
    : QObject(parent),
      host_(host),
      disk_(disk),
      delays_(delays),
      file_(std::move(file)),
      capture_(std::move(capture)) {}

SavePipeline::~SavePipeline() = default;

void SavePipeline::noteChange() {
  ++revision_;
  needsSave_ = true;
  qCInfo(saveLog, "change %lld at %.3f", static_cast<long long>(revision_), monotonicSeconds());
}

void SavePipeline::schedule() {
  noteChange();
  saveTask_.reset();
  // A hold's release asks again.
  if (held_) return;
  QPointer<SavePipeline> self(this);
  if (!pendingWait_) {
    auto wait = std::make_shared<LongestWait>();
    wait->timer = delays_.after(kLongestWait, [self, weak = std::weak_ptr<LongestWait>(wait)] {
      const std::shared_ptr<LongestWait> ended = weak.lock();
      if (!self || !ended) return;
      ended->over = true;
      // A wait a save in flight holds is that save's to meet.
      if (ended == self->pendingWait_) self->startOverdueSave();
    });
    pendingWait_ = std::move(wait);
  }
  // Once the longest wait is over, every change asks for a save at once:
  // one that found the library moving under its capture tries again.
  saveTask_ = delays_.after(pendingWait_->over ? std::chrono::milliseconds{0} : kSaveDelay, [self] {
    if (!self) return;
    // The handle is ours until this call returns.
    std::unique_ptr<DelayedCall> task = std::move(self->saveTask_);
    // A standing error is enough to try again.
    if (self->needsSave_ || self->error_) self->flushAsync();
  });
}

void SavePipeline::startOverdueSave() {
  if (held_ || !needsSave_) return;
  saveTask_.reset();
  // A save in flight finishes first; it schedules the next one itself.
  if (!saving_) flushAsync();
}

void SavePipeline::resetLongestWait() {
  pendingWait_.reset();
  savingWait_.reset();
}

void SavePipeline::cancelScheduled() {
  saveTask_.reset();
  resetLongestWait();
}

void SavePipeline::setError(std::optional<QString> message, bool captureOnly, std::optional<QString> detail) {
  if (!message) detail.reset();
  const bool changed = error_ != message || (message && captureOnly_ != captureOnly) || errorDetail_ != detail;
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
  logSave(revision_, "started");
  const Archive snapshot = host_.snapshotForSave();
  // Read after the snapshot: positions it recorded are not changes during the save.
  const std::int64_t start = revision_;
  const std::int64_t flushes = flushes_;
  // The snapshot's changes are this save's: a change after it waits the
  // longest wait from when it is made, not from this save's end.
  savingWait_ = std::exchange(pendingWait_, nullptr);
  std::shared_ptr<SyncCaptureSeam> cache = capture_->clone();

  runOnQueue(captureQueue_, [cache, snapshot]() -> Capture {
    return cache->prepare(snapshot);
  }).then(this, [this, snapshot, start, flushes, cache](Capture captured) {
    logSave(start, "captured");
    // A failed capture still saves the writing: the snapshot goes to disk
    // with its replica fields as they stand, and the cache stays as it
    // was so the next capture sees the same changes.
    std::optional<QString> captureFailure;
    if (!captured) captureFailure = captured.error().message;
    const Archive prepared = captured ? std::move(*captured) : snapshot;
    // A change during the capture usually means more is coming, so this
    // save gives way to the next. Not when its first change had waited
    // the longest wait: on a large library and a busy machine every
    // capture outlasts the gap between two keys, and giving way each time
    // would never save a steady typist. A flush meanwhile wrote a newer
    // library, which this one must never replace.
    const bool overdue = savingWait_ && savingWait_->over;
    const bool overtaken = revision_ != start && (!overdue || flushes_ != flushes);
    if (overtaken || host_.libraryReadOnly() || held_) {
      // Its changes wait on, from when the first of them was made.
      if (savingWait_) pendingWait_ = std::exchange(savingWait_, nullptr);
      schedule();
      return endSave(false);
    }
    write(snapshot, prepared, start, cache, captureFailure);
  });
}

void SavePipeline::write(const Archive& snapshot, const Archive& prepared, std::int64_t start,
                         std::shared_ptr<SyncCaptureSeam> cache, std::optional<QString> captureFailure) {
  phase_ = Phase::writing;
  logSave(start, "writing");
  Promise<StorageResult<void>> promise;
  Pending<StorageResult<void>> written = promise.pending();
  disk_.enqueue(
      prepared, file_, replacingDamagedFile_,
      [promise = std::move(promise)](StorageResult<void> result) mutable { promise.fulfil(std::move(result)); });
  written.then(this, [this, snapshot, prepared, start, cache, captureFailure](StorageResult<void> result) {
    if (!result) {
      // Failed saves are retried on a timer of their own (StorageRecovery.h),
      // not at once for every change.
      resetLongestWait();
      reportWriteFailure(result.error());
      return endSave(false);
    }
    logSave(start, "committed");
    savingWait_.reset();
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
  ++flushes_;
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
  logSave(start, "flushed");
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
  continueFinishing(std::make_shared<Waiter>([promise](bool result) { promise->fulfil(result); }));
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

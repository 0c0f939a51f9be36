#pragma once
// Saving the library: a 250 ms debounce restarted by every change but never
// past kLongestWait after the first change not yet saved (steady typing is
// saved while it goes on, not only once it stops), at most one asynchronous
// save in flight, a synchronous save for callers that must
// have the library on disk, and saving until nothing is left before quitting.
//
// A save asks its host for a snapshot (the library with the live view state),
// captures sync state on the capture queue on a clone of the capture cache,
// and hands the result to LibraryDisk's writer queue, which writes only the
// records that changed. `revision()` counts every change of what is saved:
// when it moved during the capture nothing is written and a new debounce
// starts; when it moved during the write, another save is scheduled.
//
// Errors. A failed write sets `error()` and keeps the library unsaved; the
// next save retries. A failed sync capture does not stop local saving: the
// snapshot is written with its replica fields as they stand, the capture's
// sentence stays in `error()` (marked capture-only, which never refuses
// quitting), and the cache is left as it was so the next capture finds the
// same changes again.
//
// Holding. While `hold()` is in effect (a restore writing the whole library)
// no save starts: scheduled and requested saves wait for `release()`, and so
// does finishPendingSave().
//
// Every member runs on the GUI thread. Each Pending returned here is the
// caller's own.

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreSeams.h"

#include "core/foundation/Pending.h"
#include "core/storage/Archive.h"
#include "core/storage/StorageError.h"
#include "core/storage/TaskQueue.h"
#endif

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class DelayedCall;
class DelayedCalls;
class LatestLibrary;
class LibraryDisk;

// What the pipeline needs from the store it saves.
class SaveHost {
public:
  virtual ~SaveHost() = default;
  // Open editors record their reading positions (which may count as a change).
  virtual void captureViewState() = 0;
  // The archive as saved: the library with the live view state.
  virtual Archive snapshotForSave() = 0;
  // Opening the library failed: nothing may be written.
  virtual bool libraryReadOnly() const = 0;
  // Takes the replica fields the capture brought up to date, each only where
  // the live archive still holds the snapshot's value.
  virtual void adoptCaptured(const Archive& snapshot, const Archive& prepared) = 0;
  // After every successful write.
  virtual void saved(const Archive& written) = 0;
};

class SavePipeline final : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds kSaveDelay{250};
  // The longest a change waits for its save to start, however fast the
  // changes after it come.
  static constexpr std::chrono::milliseconds kLongestWait{500};
  enum class Phase { idle, capturing, writing };

  SavePipeline(SaveHost& host, LibraryDisk& disk, DelayedCalls& delays, QString file,
               std::shared_ptr<SyncCaptureSeam> capture, QObject* parent = nullptr);
  ~SavePipeline() override;

  const QString& file() const { return file_; }

  // Counts changes of what is saved and save requests.
  std::int64_t revision() const { return revision_; }
  // What is saved changed (no save is scheduled by this).
  void noteChange();
  bool needsSave() const { return needsSave_; }
  void setNeedsSave(bool needed) { needsSave_ = needed; }

  // Restarts the debounce.
  void schedule();
  bool scheduled() const { return saveTask_ != nullptr; }
  void cancelScheduled();
  // True when the library was written; joins the save in flight. Cancelled
  // when the pipeline goes away first.
  Pending<bool> flushAsync();
  // Synchronous: returns once the writer queue has written.
  bool flush();
  // Saves until nothing is left; false when read-only or a write failed.
  Pending<bool> finishPendingSave();
  bool isSaving() const { return saving_; }
  Phase phase() const { return phase_; }

  // The sentence that says what went wrong and names the file; the storage
  // layer's own words ("database or disk is full") are the detail.
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QString>& errorDetail() const { return errorDetail_; }
  bool errorIsCaptureOnly() const { return error_ && captureOnly_; }
  void setError(std::optional<QString> message, bool captureOnly = false, std::optional<QString> detail = std::nullopt);
  bool replacingDamagedFile() const { return replacingDamagedFile_; }
  void setReplacingDamagedFile(bool replacing) { replacingDamagedFile_ = replacing; }

  // The capture cache the next save clones.
  std::shared_ptr<SyncCaptureSeam> captureCache() const { return capture_; }
  void setCaptureCache(std::shared_ptr<SyncCaptureSeam> capture) { capture_ = std::move(capture); }

  void hold();
  void release();
  bool held() const { return held_; }

  // Told the revision of every successful write.
  void setLatestLibrary(std::shared_ptr<LatestLibrary> latest) { latest_ = std::move(latest); }

Q_SIGNALS:
  void errorChanged();
  void heldChanged();

private:
  using Waiter = std::function<void(bool)>;
  void startSave();
  void endSave(bool result);
  // The first unsaved change's wait is over: a save starts now.
  void startOverdueSave();
  // Saved, or nothing to save any more: the next change starts a new wait.
  void resetLongestWait();
  void write(const Archive& snapshot, const Archive& prepared, std::int64_t start,
             std::shared_ptr<SyncCaptureSeam> cache, std::optional<QString> captureFailure);
  void continueFinishing(const std::shared_ptr<Waiter>& done);
  void checkFinished(const std::shared_ptr<Waiter>& done);
  bool blockingError() const { return error_ && !captureOnly_; }
  // A failed write, told in the user's words.
  void reportWriteFailure(const StorageError& error);
  Pending<bool> join(Waiter after = {});

  SaveHost& host_;
  LibraryDisk& disk_;
  DelayedCalls& delays_;
  QString file_;
  std::shared_ptr<SyncCaptureSeam> capture_;

  std::int64_t revision_ = 0;
  bool needsSave_ = true;
  bool saving_ = false;
  Phase phase_ = Phase::idle;
  std::vector<Waiter> waiters_;
  std::unique_ptr<DelayedCall> saveTask_;
  // Runs out kLongestWait after the first change it stands for; dropping
  // it cancels it.
  struct LongestWait {
    std::unique_ptr<DelayedCall> timer;
    bool over = false;
  };
  // The changes no save has taken yet, and those the save in flight took.
  std::shared_ptr<LongestWait> pendingWait_;
  std::shared_ptr<LongestWait> savingWait_;
  // Counts synchronous saves: a save in flight never writes over one.
  std::int64_t flushes_ = 0;
  std::optional<QString> error_;
  std::optional<QString> errorDetail_;
  bool captureOnly_ = false;
  bool replacingDamagedFile_ = false;
  bool held_ = false;
  std::vector<std::function<void()>> afterRelease_;
  std::shared_ptr<LatestLibrary> latest_;

  // Captures run here, on copies; declared last so it stops first, while the
  // state above still exists.
  TaskQueue captureQueue_{1};
};

} // namespace velmora

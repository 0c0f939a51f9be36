#pragma once
// Shared fixtures of the store tests: a temporary library folder with
// injected preferences, clock and timers, neighbours that record what the
// store asks of them, and helpers that wait for a future while the event
// loop runs.

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/NavigationHistory.h"
#include "tests/support/QuietNeighbours.h"

#include "core/foundation/Pending.h"
#include "core/history/EntryComputation.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include "Velmora/store/Preferences.h"
#include "tests/support/QueuedCallCounter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::testing {

// Runs the event loop until the future finishes (at most 10 s).
template <class T>
T await(Pending<T> future) {
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(future.isFinished()) << "future did not finish";
  if constexpr (!std::is_void_v<T>) {
    if (!future.isFinished() || future.isCanceled()) return T{};
    return future.result();
  }
}

// Delivers queued calls (continuations, publications) without waiting.
inline void drainEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Runs the event loop until `done` holds (at most 10 s); returns `done()`.
inline bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// A gate a background task waits at until the test opens it.
class Gate {
public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // Waits (with the event loop running) until a task is held at the gate.
  bool awaitReached() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
      {
        std::lock_guard lock(mutex_);
        if (reached_) return true;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool reached_ = false;
};

// What the recording capture does; shared by every clone.
struct CaptureScript {
  std::atomic<int> prepared{0};
  std::atomic<bool> fail{false};
  std::shared_ptr<Gate> gate; // held before capturing when set
  // Applied to the archive on success (runs on the capture queue).
  std::function<void(Archive&)> change;
  // The generation of each cache a capture ran on, in order (read after the
  // save finished).
  std::vector<int> generations;
};

// A capture cache whose `generation` counts the successful captures it has
// been through, so a test can see which cache the store kept.
class RecordingCapture final : public PassThroughCapture {
public:
  explicit RecordingCapture(std::shared_ptr<CaptureScript> script) : script_(std::move(script)) {}
  std::unique_ptr<SyncCaptureSeam> clone() const override { return std::make_unique<RecordingCapture>(*this); }
  std::expected<Archive, SyncCaptureError> prepare(const Archive& archive) override {
    if (script_->gate) script_->gate->wait();
    script_->generations.push_back(generation);
    ++script_->prepared;
    if (script_->fail)
      return std::unexpected(
          SyncCaptureError{QStringLiteral("A sync record could not be read (block:B). Your local writing was kept.")});
    ++generation;
    Archive prepared = archive;
    if (script_->change) script_->change(prepared);
    return prepared;
  }
  int generation = 0;

private:
  std::shared_ptr<CaptureScript> script_;
};

// Neighbours that note every call the store makes of them, in order.
class RecordingNeighbours final : public velmora::testing::QuietNeighbours {
public:
  RecordingNeighbours();

  std::vector<std::string> log;
  std::shared_ptr<CaptureScript> capture = std::make_shared<CaptureScript>();
  // What the task list session takes for saved state.
  bool taskStateDecodes = true;
  // The last cache the store was given or kept (see RecordingCapture).
  int backupsOffered(bool newDayOnly) const;
  bool logged(const std::string& entry) const;
  void clear() { log.clear(); }

  std::unique_ptr<SyncCaptureSeam> makeSyncCapture() override;
  std::unique_ptr<SearchSessionSeam> makeSearchSession() override;
  std::unique_ptr<LibraryPageSeam> makeLibrarySession() override;
  std::unique_ptr<HistoryBrowserSeam> makeHistorySession() override;
  std::unique_ptr<TaskListSeam> makeTaskListSession() override;
  std::unique_ptr<IntelligenceSeam> makeIntelligence(AppStore&, CredentialLoader) override;
  std::unique_ptr<WorkspaceDiscoverySeam> makeWorkspaceDiscovery(AppStore&, std::chrono::milliseconds) override;
  ActivitySeam& activity() override { return *activity_; }
  ContentOperationsSeam& contentOperations() override { return *content_; }
  BackupSeam& backups() override { return *backups_; }
  NotionImportSeam& notionImport() override { return notionOverride_ ? *notionOverride_ : *notion_; }
  // Puts a real import object in place of the recording one (none: back).
  void setNotionImport(NotionImportSeam* seam) { notionOverride_ = seam; }
  CanvasSeam& canvas() override { return *canvas_; }

private:
  std::unique_ptr<ActivitySeam> activity_;
  std::unique_ptr<ContentOperationsSeam> content_;
  std::unique_ptr<BackupSeam> backups_;
  std::unique_ptr<NotionImportSeam> notion_;
  NotionImportSeam* notionOverride_ = nullptr;
  std::unique_ptr<CanvasSeam> canvas_;
};

// One library folder with everything a store is made with. restart() drops
// the store and the disk (releasing the folder lock) and opens again, as a
// relaunch would; preferences and clock carry over.
class TemporaryLibrary {
public:
  TemporaryLibrary();
  ~TemporaryLibrary();

  QString folder() const { return dir_.path(); }
  QString databasePath() const { return dir_.filePath(QStringLiteral("collection.sqlite")); }
  Preferences& preferences() { return *preferences_; }
  // Before open(): the preferences read the same file and write through `writer`.
  void writePreferencesThrough(Preferences::Writer writer);
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  RecordingNeighbours neighbours;
  LibraryDisk& disk() { return *disk_; }

  AppStore& open();
  AppStore& restart();
  AppStore& store() { return *store_; }
  void close();

  // Writes an archive as the library file, with a disk of its own.
  void writeLibrary(const Archive& archive);
  // Puts bytes no database reads where the library file goes.
  void writeDamagedLibrary();
  // Reads the library file back through the store's disk (the live database).
  Archive readBack();

private:
  QTemporaryDir dir_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<LibraryDisk> disk_;
  std::unique_ptr<AppStore> store_;
};

// A small library: thoughts titled as given, each with one paragraph whose
// text is the title.
Collection libraryWithThoughts(const std::vector<QString>& titles, Timestamp now);
// The id of a thought's first block.
QString firstBlockOf(const Collection& library, const QString& thoughtID);
// The id of the thought with a title.
QString thoughtTitled(const Collection& library, const QString& title);
// Changes a block's text as a producer does: one transaction in the current
// scope. Returns the step.
HistoryEntry commitBlockText(AppStore& store, const QString& blockID, const QString& text,
                             const QString& label = QStringLiteral("Edit text"));

} // namespace velmora::testing

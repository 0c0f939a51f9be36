#include "Velmora/import/DescriptionRepair.h"

#include "Velmora/import/KeptBatches.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/Pending.h"
#include "core/history/EntryComputation.h"
#include "core/import/NotionDescriptionRepair.h"
#include "core/storage/LibraryDisk.h"

#include <QFileInfo>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

namespace {

using Candidates = std::vector<NotionImportRepair::Candidate>;
// Nothing to change, or the repaired archive; an error ends the task.
using Computed = std::expected<std::optional<Archive>, QString>;

// The library as the repair leaves it, computed on the worker from the
// snapshot alone (and the safety copy written when it is missing).
Computed computeRepair(const Candidates& candidates, const Archive& snapshot, Timestamp now, SyncCaptureSeam& capture,
                       LibraryDisk& disk, const QString& safetyCopy) {
  NotionImportRepair::Result result = NotionImportRepair::applying(candidates, snapshot.collection);
  if (result.collection == snapshot.collection) return std::nullopt;
  Archive repaired = snapshot;
  repaired.collection = result.collection;
  if (result.removed > 0)
    fileStep(
        repaired.history, undoScopes::lifecycle,
        historyEntryBetween(result.undoBaseline, result.collection, repairSentences::stepLabel, std::nullopt, now));
  auto captured = capture.prepare(repaired);
  if (!captured) return std::unexpected(captured.error().message);
  if (!QFileInfo::exists(safetyCopy)) {
    if (auto kept = disk.write(snapshot, safetyCopy); !kept) return std::unexpected(kept.error().description());
  }
  return std::move(*captured);
}

} // namespace

// Named, not anonymous: the task below is a class of the public interface
// and keeps these in its continuations.
namespace description_repair {

// What a loop round noted before its snapshot: any change of the library or
// of what is saved moves one of these.
struct Revisions {
  std::int64_t archive = 0;
  std::int64_t saving = 0;
  friend bool operator==(const Revisions&, const Revisions&) = default;
};

inline Revisions revisionsOf(const AppStore& store) {
  return {store.revisions().archive, store.saving().revision()};
}

} // namespace description_repair

using description_repair::Revisions;
using description_repair::revisionsOf;

// One run of the repair. A child of its store, so it goes with the store;
// every continuation names it as context, so a cancelled (deleted) task
// takes no result.
class NotionDescriptionRepair::Task final : public QObject {
public:
  Task(AppStore& store, LibraryDisk& disk, DelayedCalls& delays, TaskQueue& work)
      : QObject(&store), store_(store), disk_(disk), delays_(delays), work_(work) {}

  void start() {
    const Collection library = store_.archive().collection;
    const QString originals = keptBatches::folderBeside(store_.file());
    auto cancelled = cancelled_;
    runOnQueue(work_, [library, originals, cancelled] {
      return NotionImportRepair::candidates(library, originals, [cancelled] { return cancelled->load(); });
    }).then(this, [this](Candidates found) {
      if (found.empty()) return end();
      candidates_ = std::move(found);
      loop();
    });
  }

  void cancel() {
    cancelled_->store(true);
    retry_.reset();
    deleteLater();
  }

  bool ended() const { return ended_; }

private:
  void end() {
    ended_ = true;
    retry_.reset();
  }

  void retryLater() {
    retry_ = delays_.after(kRetryDelay, [this] { loop(); });
  }

  void loop() {
    if (cancelled_->load()) return;
    SavePipeline& saving = store_.saving();
    // A restore or an import is replacing the library: wait for it.
    if (saving.held()) return retryLater();
    if (store_.readOnly()) return end();
    saving.cancelScheduled();
    if (saving.needsSave()) {
      saving.flushAsync().then(this, [this](bool saved) {
        // A failed write ends the run; a save overtaken by an edit only waits.
        const SavePipeline& pipeline = store_.saving();
        if (!saved && pipeline.error() && !pipeline.errorIsCaptureOnly()) return end();
        if (!saved || pipeline.needsSave()) return retryLater();
        compute();
      });
      return;
    }
    compute();
  }

  bool unchangedSince(const Revisions& noted) const { return revisionsOf(store_) == noted && !store_.saving().held(); }

  void fail() {
    store_.updateInterface([](InterfaceState& ui) { ui.notice = repairSentences::failed; });
    end();
  }

  void compute() {
    const Archive snapshot = store_.archiveIncludingViewports();
    // Noted after the snapshot: the reading positions it took are no change.
    const Revisions noted = revisionsOf(store_);
    std::shared_ptr<SyncCaptureSeam> capture = store_.saving().captureCache()->clone();
    const QString safetyCopy = QDir(keptBatches::folderBeside(store_.file())).filePath(keptBatches::kBeforeRepair);
    runOnQueue(work_, [candidates = candidates_, snapshot, now = store_.clock().now(), capture, &disk = disk_,
                       safetyCopy] {
      return computeRepair(candidates, snapshot, now, *capture, disk, safetyCopy);
    }).then(this, [this, noted, capture](Computed computed) {
      if (cancelled_->load()) return;
      if (!computed) return fail();
      if (!*computed) return end();
      if (!unchangedSince(noted) || store_.editors().composing()) return retryLater();
      persist(std::move(**computed), noted, capture);
    });
  }

  void persist(Archive repaired, const Revisions& noted, std::shared_ptr<SyncCaptureSeam> capture) {
    auto written = std::make_shared<Promise<StorageResult<void>>>();
    Pending<StorageResult<void>> done = written->pending();
    disk_.enqueue(repaired, store_.file(), false,
                  [written](StorageResult<void> result) { written->fulfil(std::move(result)); });
    done.then(this, [this, repaired = std::move(repaired), noted, capture](StorageResult<void> result) {
      if (!result) return fail();
      SavePipeline& saving = store_.saving();
      if (cancelled_->load() || !unchangedSince(noted)) {
        // The file now holds a library the store did not take: its own goes
        // to disk again.
        saving.schedule();
        if (!cancelled_->load()) retryLater();
        return;
      }
      saving.cancelScheduled();
      store_.setArchive(repaired);
      saving.setCaptureCache(capture);
      saving.setNeedsSave(false);
      if (IntelligenceSeam* intelligence = store_.intelligence()) intelligence->schedulePreparation(true);
      end();
    });
  }

  AppStore& store_;
  LibraryDisk& disk_;
  DelayedCalls& delays_;
  TaskQueue& work_;
  Candidates candidates_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<DelayedCall> retry_;
  bool ended_ = false;
};

NotionDescriptionRepair::NotionDescriptionRepair(LibraryDisk& disk, DelayedCalls& delays)
    : disk_(disk), delays_(delays) {}

NotionDescriptionRepair::~NotionDescriptionRepair() {
  if (task_) task_->cancel();
}

bool NotionDescriptionRepair::running() const {
  return task_ && !task_->ended();
}

void NotionDescriptionRepair::scheduleDescriptionRepair(AppStore& store) {
  if (store.readOnly() || !NotionImportRepair::mayNeedRepair(store.archive().collection)) return;
  if (task_) task_->cancel();
  task_ = new Task(store, disk_, delays_, work_);
  task_->start();
}

} // namespace velmora

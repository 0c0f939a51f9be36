#include "Velmora/import/NotionImportCommit.h"

#include "Velmora/import/KeptBatches.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/Pending.h"
#include "core/history/EntryComputation.h"
#include "core/import/ImportFiles.h"
#include "core/storage/LibraryDisk.h"

#include <QPointer>

#include <memory>

namespace velmora {

namespace {

// The state of one commit, handed from step to step; each step runs after
// the previous one finished, so no two threads touch it at once.
struct Commit {
  Commit(AppStore& s, NotionImportWork w, NotionImportPlan p, QSet<QString> chosen)
      : store(&s), work(w), plan(std::move(p)), selected(std::move(chosen)) {}

  QPointer<AppStore> store;
  NotionImportWork work;
  NotionImportPlan plan;
  QSet<QString> selected;
  Archive before;
  Timestamp now;
  NotionImportResult result;
  Archive next;
  // Of the step, what the activity event needs (the step itself stays on
  // the worker: a large one costs to copy and to free).
  std::optional<QString> operation;
  std::vector<QString> created;
  std::shared_ptr<SyncCaptureSeam> capture;
  QString destination;
  Promise<NotionCommitOutcome> promise;
};

using Shared = std::shared_ptr<Commit>;

NotionImportFailure storageFailure(const StorageError& error, const QString& file) {
  return NotionSystemError{error.description(), error.code, file};
}

// The ids of the thoughts a step created, in its order.
std::vector<QString> createdThoughts(const HistoryEntry& step) {
  std::vector<QString> created;
  for (const ObjectChange<Thought>& change : step.thoughts)
    if (!change.before && change.after) created.push_back(change.key);
  return created;
}

void observe(const Commit& commit, NotionCommitStep step) {
  if (commit.work.observe) commit.work.observe(step);
}

void answer(const Shared& commit, NotionCommitOutcome outcome) {
  commit->promise.fulfil(std::move(outcome));
}

void fail(const Shared& commit, NotionImportFailure failure) {
  if (commit->store) commit->store->saving().release();
  answer(commit, std::unexpected(std::move(failure)));
}

// After the batch moved: it goes back where preparation left it first.
void failMovingBack(const Shared& commit, NotionImportFailure failure) {
  runOnQueue(commit->work.queue, [commit] {
    (void)ImportFiles::moveTree(commit->destination, commit->plan.folder);
    return true;
  }).then(commit->store.data(), [commit, failure = std::move(failure)](bool) { fail(commit, failure); });
}

void install(const Shared& commit, const Archive& prepared) {
  AppStore& store = *commit->store;
  SavePipeline& saving = store.saving();
  saving.cancelScheduled();
  store.setArchive(prepared);
  saving.setCaptureCache(commit->capture);
  saving.setReplacingDamagedFile(false);
  // The library file holds this archive; only view state moved meanwhile needs a save.
  saving.setNeedsSave(!(store.archiveIncludingViewports() == prepared));
  saving.setError(std::nullopt);
  store.transactions().noteLocalEdit(commit->now);
  saving.release();
  if (IntelligenceSeam* intelligence = store.intelligence()) intelligence->schedulePreparation(true);
  if (ReminderSeam* reminders = store.reminders()) reminders->synchronize(false);
  store.neighbours().notionImport().scheduleDescriptionRepair(store);
  observe(*commit, NotionCommitStep::installed);
  answer(commit, std::move(commit->result));
}

// The safety copy, then the library, on the writer queue (after any save
// queued before); the library file is not touched when the copy fails.
void write(const Shared& commit, Archive prepared) {
  AppStore& store = *commit->store;
  auto written = std::make_shared<Promise<StorageResult<void>>>();
  Pending<StorageResult<void>> done = written->pending();
  auto deliver = [written](StorageResult<void> result) { written->fulfil(std::move(result)); };
  const QString file = store.file();
  LibraryDisk& disk = commit->work.disk;
  disk.enqueue(commit->before, QDir(commit->destination).filePath(keptBatches::kBeforeImport), false,
               [commit, &disk, prepared, file, replacing = store.saving().replacingDamagedFile(),
                deliver](StorageResult<void> copied) mutable {
                 if (!copied) return deliver(std::move(copied));
                 observe(*commit, NotionCommitStep::safetyCopyWritten);
                 disk.enqueue(prepared, file, replacing, [commit, deliver](StorageResult<void> result) mutable {
                   if (result) observe(*commit, NotionCommitStep::libraryWritten);
                   deliver(std::move(result));
                 });
               });
  done.then(&store, [commit, file, prepared = std::move(prepared)](StorageResult<void> result) {
    if (!result) return failMovingBack(commit, storageFailure(result.error(), file));
    install(commit, prepared);
  });
}

// Capture, the kept-batches folder and the move, on the work queue.
std::expected<Archive, NotionImportFailure> keepBatch(Commit& commit, const QString& keptFolder) {
  auto captured = commit.capture->prepare(commit.next);
  if (!captured) return std::unexpected(NotionSystemError{captured.error().message, 0, {}});
  if (auto made = ImportFiles::makeFolders(keptFolder, 0700); !made) return std::unexpected(made.error());
  if (ImportFiles::existence(commit.destination) != ImportFiles::Existence::missing)
    return std::unexpected(NotionImportError::message(importSentences::alreadySaved));
  if (auto moved = ImportFiles::moveTree(commit.plan.folder, commit.destination); !moved)
    return std::unexpected(moved.error());
  observe(commit, NotionCommitStep::kept);
  return std::move(*captured);
}

void recordAndKeep(const Shared& commit) {
  AppStore& store = *commit->store;
  if (commit->operation && commit->next.activity)
    store.neighbours().activity().recordEventWithMembers(
        *commit->next.activity, ActivityTarget::imported(commit->plan.id), ActivityKind::imported,
        importSentences::eventTitle, commit->created, *commit->operation, store.activityDeviceID(), commit->now);
  commit->capture = store.saving().captureCache()->clone();
  const QString keptFolder = keptBatches::folderBeside(store.file());
  commit->destination = QDir(keptFolder).filePath(commit->plan.id);

  using Kept = std::expected<Archive, NotionImportFailure>;
  runOnQueue(commit->work.queue, [commit, keptFolder]() -> Kept {
    return keepBatch(*commit, keptFolder);
  }).then(&store, [commit](Kept kept) {
    if (!kept) return fail(commit, kept.error());
    write(commit, std::move(*kept));
  });
}

} // namespace

Pending<NotionCommitOutcome> importNotion(AppStore& store, NotionImportWork work, NotionImportPlan plan,
                                          QSet<QString> selected) {
  if (store.readOnly())
    return fulfilled<NotionCommitOutcome>(std::unexpected(NotionImportError::message(importSentences::readOnly)));
  if (selected.isEmpty())
    return fulfilled<NotionCommitOutcome>(NotionImportResult{store.archive().collection, 0, 0, std::nullopt});

  auto commit = std::make_shared<Commit>(store, work, std::move(plan), std::move(selected));
  Pending<NotionCommitOutcome> outcome = commit->promise.pending();
  commit->now = store.clock().now();
  // One snapshot, taken before anything moves: the merge's input, the undo
  // step's "before" and the safety copy, so none of them holds view state
  // of another moment.
  commit->before = store.archiveIncludingViewports();
  store.saving().hold();

  runOnQueue(work.queue, [commit] {
    Commit& c = *commit;
    c.result = NotionImportMerge::apply(c.plan, c.selected, c.before.collection, c.now);
    c.next = c.before;
    c.next.collection = c.result.collection;
    if (c.result.imported > 0) {
      HistoryEntry step = historyEntryBetween(c.before.collection, c.result.collection, importSentences::stepLabel,
                                              std::nullopt, c.now);
      c.operation = step.activityOperationID;
      c.created = createdThoughts(step);
      fileStep(c.next.history, undoScopes::lifecycle, std::move(step));
    }
    // Only the batch's id and folder are needed from here on; the pages go here.
    std::vector<NotionImportPage>().swap(c.plan.pages);
    QSet<QString>().swap(c.selected);
    observe(c, NotionCommitStep::merged);
    return true;
  }).then(&store, [commit](bool) { recordAndKeep(commit); });
  return outcome;
}

} // namespace velmora

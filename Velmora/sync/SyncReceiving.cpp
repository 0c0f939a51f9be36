/*
 * Chains flush, merge, write and install as continuations bound to the store. Unsaved edits are
 * flushed first, then a snapshot is merged on the work queue, the result goes to the library file,
 * and only then does the store take it. Past the read-only check, the paths end in a shared finish
 * that fulfils one promise. The archive revision read at the snapshot ties the steps together: a
 * change to it makes the result stale.
 */
#include "Velmora/sync/SyncReceiving.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/store/ThreadedParts.h"
#include "Velmora/sync/ReceivedRows.h"
#include "Velmora/sync/SyncPresentation.h"

#include "core/foundation/Pending.h"
#include "core/storage/LibraryDisk.h"

namespace velmora {

namespace {

using ReceiveResult = std::expected<bool, SyncFailure>;
using MergeResult = std::expected<std::optional<Archive>, SyncFailure>;

Pending<ReceiveResult> readyReceive(ReceiveResult result) {
  Promise<ReceiveResult> promise;
  promise.fulfil(std::move(result));
  return promise.pending();
}

} // namespace

Pending<ReceiveResult> SyncReceiving::receive(std::vector<SyncRow> rows, std::shared_ptr<std::atomic<bool>> cancelled) {
  // The continuations may outlive this value; they keep their own copy.
  auto self = std::make_shared<const SyncReceiving>(*this);
  if (self->store.readOnly()) return readyReceive(std::unexpected(SyncFailure::of(SyncUIError::save)));

  auto promise = std::make_shared<Promise<ReceiveResult>>();
  Pending<ReceiveResult> future = promise->pending();
  auto finish = [promise](ReceiveResult result) { promise->fulfil(std::move(result)); };

  auto merge = [self, rows = std::move(rows), cancelled, finish]() mutable {
    const Archive snapshot = self->store.archiveIncludingViewports();
    // Taking the reading positions may count as a change; it is none of sync's.
    const std::int64_t start = self->store.revisions().archive;
    // Run after the merge and again after the write, because the library can change during either
    // wait. With start at 41, one edit that moves the revision to 42 is enough to drop the result.
    auto heldBack = [self, start, cancelled] {
      return cancelled->load() || self->store.readOnly() || self->store.revisions().archive != start ||
             (self->composing && self->composing());
    };
    runOnQueue(self->work, [snapshot, rows = std::move(rows), cancelled]() -> MergeResult {
      // The rebuild's whole-library passes read their parts side by side.
      return ReceivedRows::merge(snapshot, rows, cancelled.get(), ThreadedParts());
    }).then(&self->store, [self, heldBack, finish](MergeResult merged) {
      if (!merged) return finish(std::unexpected(merged.error()));
      if (heldBack()) return finish(false);
      // No archive means the rows brought nothing new, so nothing is written or installed.
      if (!*merged) return finish(true);
      Archive archive = std::move(**merged);

      auto written = std::make_shared<Promise<StorageResult<void>>>();
      Pending<StorageResult<void>> done = written->pending();
      self->disk.enqueue(archive, self->store.file(), self->store.saving().replacingDamagedFile(),
                         [written](StorageResult<void> result) { written->fulfil(std::move(result)); });
      done.then(&self->store, [self, heldBack, finish, archive = std::move(archive)](StorageResult<void> result) {
        if (!result) return finish(std::unexpected(SyncFailure::saying(result.error().description())));
        if (heldBack()) {
          // The file holds a library the store did not take: its own goes back.
          self->store.saving().schedule();
          return finish(false);
        }
        // This comparison and the workspace id below must be taken before setArchive replaces the
        // old archive they read.
        const bool collectionChanged = !(archive.collection == self->store.archive().collection);
        const std::optional<QString> previousWorkspace = self->store.archive().session.workspaceID;
        self->store.setArchive(archive);
        // File and store now hold the same archive, so a save still scheduled would have nothing
        // to add.
        self->store.saving().cancelScheduled();
        self->store.saving().setNeedsSave(false);
        reconcileSyncPresentation(self->store, previousWorkspace);
        // A merge that changed only the replica or the session leaves reminders and preparation
        // alone.
        if (collectionChanged) {
          if (ReminderSeam* reminders = self->store.reminders()) reminders->synchronize(false);
          if (IntelligenceSeam* intelligence = self->store.intelligence()) intelligence->schedulePreparation(true);
        }
        finish(true);
      });
    });
  };

  if (!self->store.saving().needsSave()) {
    merge();
    return future;
  }
  self->store.saving().flushAsync().then(&self->store, [self, merge, finish](bool saved) mutable {
    // An edit made during the flush leaves unsaved work again; the rows are then put off rather
    // than merged over it.
    if (!saved || self->store.saving().needsSave()) return finish(false);
    merge();
  });
  return future;
}

} // namespace velmora

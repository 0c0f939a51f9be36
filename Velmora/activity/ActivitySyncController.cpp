/*
 * Runs one history exchange at a time: unsaved work is flushed, the cursor and upload batch are
 * posted, the reply is merged on a work queue, and the result is put into the store and saved. The
 * steps are continuations sharing one Run, whose id they compare with runID_, so raising runID_
 * outdates whatever is under way. The cursor moves on only after the merged archive was saved; a
 * run that stops earlier leaves it, and the next one asks from the same place.
 */
#include "Velmora/activity/ActivitySyncController.h"

#include "Velmora/activity/ActivityExchangeMerge.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/sync/transport/SyncService.h"
#include "core/sync/SyncExchangeEnvelope.h"

#include "core/sync/SyncUploadBatch.h"

#include <QNetworkAccessManager>
#include <QTimeZone>

namespace velmora {

// What one exchange must remember between its steps. The batch and the replica it was made from
// are kept because the archive may change during the request, and the merge has to tell which
// uploaded registers are still the same.
struct ActivitySyncController::Run {
  std::uint64_t id = 0;
  SyncCredential credential;
  std::vector<SyncRow> uploaded;
  std::optional<SyncReplica> uploadedFrom;
};

ActivitySyncController::ActivitySyncController(AppStore& store, std::function<DayCalendar()> calendar, QObject* parent)
    : QObject(parent),
      store_(&store),
      calendar_(std::move(calendar)),
      network_(std::make_unique<QNetworkAccessManager>()) {
  if (!calendar_) calendar_ = [] { return DayCalendar(QTimeZone::systemTimeZone()); };
}

ActivitySyncController::~ActivitySyncController() {
  ++runID_;
}

// Asks more than the id check: the store must still exist and the account must be the one this run
// was started for.
bool ActivitySyncController::current(const std::shared_ptr<Run>& run) const {
  return run->id == runID_ && store_ && account_ == run->credential.accountID;
}

void ActivitySyncController::setIssue(std::optional<QString> issue) {
  if (issue_ == issue) return;
  issue_ = std::move(issue);
  Q_EMIT issueChanged();
}

void ActivitySyncController::reconcile(const SyncCredential& credential) {
  if (running_ || !store_) return;
  AppStore& store = *store_;
  if (store.clock().now() < nextAttempt_ || !store.archive().activity || store.readOnly()) return;
  // A cursor is kept for one account only, so another account starts from the beginning.
  if (account_ != credential.accountID) {
    account_ = credential.accountID;
    cursor_ = QStringLiteral("0");
  }
  // Set before the run starts, so a run that fails or ends early is paced as well.
  nextAttempt_ = store.clock().now().adding(kPacingSeconds);
  auto run = std::make_shared<Run>();
  run->id = ++runID_;
  run->credential = credential;
  running_ = true;
  startRun(run);
}

void ActivitySyncController::cancel() {
  ++runID_;
  // Lowered here because the outdated run's own end() will leave the flag alone.
  running_ = false;
  account_.reset();
  cursor_ = QStringLiteral("0");
  nextAttempt_ = kDistantPast;
}

// Only the newest run may lower the flag. If run 1 is cancelled, runID_ becomes 2 and the next run
// gets 3; a late end of run 1 then does not make run 3 look finished.
void ActivitySyncController::end(const std::shared_ptr<Run>& run) {
  if (run->id == runID_) running_ = false;
}

void ActivitySyncController::startRun(const std::shared_ptr<Run>& run) {
  // Nothing is sent before the library is saved, so an upload does not run ahead of what is on
  // disk.
  if (!store_->saving().needsSave()) return send(run);
  store_->saving().flushAsync().then(
      this,
      [this, run](bool saved) {
        // An edit made during the flush leaves the store in need of saving again. The run then
        // ends, and a later reconcile() tries anew.
        if (!store_ || !saved || store_->saving().needsSave()) return end(run);
        send(run);
      },
      [this, run] { end(run); });
}

void ActivitySyncController::send(const std::shared_ptr<Run>& run) {
  if (run->id != runID_ || !store_) return end(run);
  auto server = SyncService::validatedServer(run->credential.server);
  if (!server) return fail(run, std::nullopt);
  SyncExchangeEnvelope body;
  body.cursor = cursor_;
  // Without a replica the request carries the cursor and no records.
  if (const std::optional<SyncReplica>& replica = store_->archive().activitySync) {
    auto batch = SyncUploadBatch::make(*replica, SyncUploadBatch::kActivityRows, SyncUploadBatch::kActivityBytes);
    if (!batch) return fail(run, std::nullopt);
    // Copied into the run before the batch is moved into the body below.
    run->uploaded = *batch;
    run->uploadedFrom = *replica;
    body.records = std::move(*batch);
  }
  SyncService service(*network_, *server, run->credential.token);
  service.request(QStringLiteral("v1/activity/exchange"), "POST", body.encoded())
      .then(
          this,
          [this, run](std::expected<QByteArray, SyncServiceError> reply) {
            if (run->id != runID_) return;
            // Only an HTTP error has a status to pass on; for other kinds fail() gets none and
            // reports the offline sentence.
            if (!reply)
              return fail(run, reply.error().kind == SyncServiceError::Kind::http
                                   ? std::optional<int>(reply.error().status)
                                   : std::nullopt);
            merge(run, std::move(*reply));
          },
          [this, run] { end(run); });
}

void ActivitySyncController::merge(const std::shared_ptr<Run>& run, QByteArray reply) {
  auto envelope = SyncExchangeEnvelope::decoded(reply);
  if (!envelope) return fail(run, std::nullopt);
  if (!current(run)) return end(run);
  AppStore& store = *store_;
  const Archive& archive = store.archive();
  // All of this is asked again because the request took time: the library may have been
  // disconnected, bound to another account or made read-only since.
  if (!archive.sync || archive.sync->binding.accountID != run->credential.accountID || store.readOnly() ||
      !archive.activitySync || !archive.activity)
    return end(run);

  // The worker gets copies taken here. The revision tells afterwards whether the archive is still
  // the one copied; if not, storing the result would undo newer changes.
  const std::int64_t noted = store.revisions().archive;
  const QString generation = archive.activity->policy.generation;
  ActivityExchange::MergeInput input{
      *archive.activitySync, envelope->records, *archive.activity,   archive.sync,
      run->uploaded,         run->uploadedFrom, store.clock().now(), capturedLedgerFor(*archive.activitySync)};
  const int replyRows = static_cast<int>(envelope->records.size());
  QString nextCursor = envelope->cursor;
  runOnQueue(work_,
             [input = std::move(input), calendar = calendar_()] { return ActivityExchange::merge(input, calendar); })
      .then(
          this,
          [this, run, noted, generation, replyRows,
           nextCursor](std::expected<ActivityExchange::Merged, SyncFailure> merged) {
            if (run->id != runID_) return;
            if (!merged) return fail(run, std::nullopt);
            if (!current(run) || store_->revisions().archive != noted) {
              // The archive moved during the merge: try again at once.
              nextAttempt_ = kDistantPast;
              return end(run);
            }
            AppStore& live = *store_;
            Archive next = live.archive();
            bool changed = false;
            // Ledger and replica are compared separately, and an exchange that changed neither
            // sets no archive.
            if (next.activity != merged->ledger) {
              next.activity = merged->ledger;
              changed = true;
            }
            if (next.activitySync != merged->replica) {
              next.activitySync = merged->replica;
              changed = true;
            }
            if (changed) live.setArchive(std::move(next));
            // Kept so that the next merge can find this ledger by its baseline in
            // capturedLedgerFor().
            applied_ = CapturedActivity{merged->ledger, merged->replica.baseline};
            if (merged->ledger.policy.generation != generation) live.neighbours().activity().resetPresentation(live);
            live.saving().flushAsync().then(
                this,
                [this, run, replyRows, nextCursor](bool saved) {
                  if (saved && run->id == runID_) {
                    cursor_ = nextCursor;
                    supported_ = true;
                    setIssue(std::nullopt);
                    // A full reply suggests that more rows are waiting, so the pacing is lifted
                    // and the next reconcile() may go on at once.
                    if (replyRows >= kFullReply) nextAttempt_ = kDistantPast;
                  }
                  end(run);
                },
                [this, run] { end(run); });
          },
          [this, run] { end(run); });
}

std::optional<ActivityLedger> ActivitySyncController::capturedLedgerFor(const SyncReplica& replica) const {
  // Only a ledger whose capture left this very baseline will do: the last
  // save's, or this controller's own last merge.
  const std::shared_ptr<SyncCaptureSeam> cache = store_->saving().captureCache();
  const std::optional<CapturedActivity> saved = cache ? cache->capturedActivity() : std::nullopt;
  // The last save's capture is tried before the last merge's. If neither baseline matches, none is
  // returned and the merge captures without a ledger to compare with.
  for (const std::optional<CapturedActivity>* candidate : {&saved, &applied_})
    if (*candidate && (*candidate)->baseline == replica.baseline) return (*candidate)->ledger;
  return std::nullopt;
}

// A 404 has its own sentence and its own wait, counted from now; other failures keep the pacing
// set when the run began. An absent status never equals 404. A failure of an outdated run shows
// nothing.
void ActivitySyncController::fail(const std::shared_ptr<Run>& run, const std::optional<int>& status) {
  if (run->id != runID_) return;
  if (status == 404) {
    setIssue(notFoundSentence());
    if (store_) nextAttempt_ = store_->clock().now().adding(kNotFoundSeconds);
  } else {
    setIssue(offlineSentence());
  }
  end(run);
}

} // namespace velmora

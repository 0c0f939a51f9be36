/*
 * Turns the cards of a workspace into model readings and serves the results from prepared batches.
 * A refresh is a chain of callbacks around one Run: prepare, nextCard, prepare, readCard, the
 * reader, answered, prepare, store, prepare, then nextCard again until the refs are used up. A
 * failed, stale or skipped card leaves this path early and also goes on to nextCard. The steps
 * share records_, prepared_ and requests_; whoever changes records_ raises recordsRevision_ before
 * persist, which makes batches built from older records stale.
 */
#include "Velmora/intelligence/CanvasReadings.h"

#include "Velmora/intelligence/CanvasReadingPolicy.h"
#include "Velmora/intelligence/CanvasReadingsFile.h"
#include "Velmora/store/QueueFutures.h"
#include "core/foundation/Pending.h"
#include "core/foundation/TextTrim.h"
#include "core/storage/TaskQueue.h"

#include <algorithm>
#include <mutex>

namespace velmora {

// The preparation in flight: the batch arrives once, and every caller that
// waits for it settles in turn.
struct CanvasReadings::Preparation {
  QUuid id = QUuid::createUuid();
  CanvasReadingRequest request;
  std::int64_t recordsRevision = 0;
  CancelToken token;
  bool finished = false;
  std::optional<CanvasPreparedBatch> batch;
  struct Waiter {
    CancelToken token;
    std::function<void()> done;
  };
  std::vector<Waiter> waiters;
};

// One refresh: its workspace, the cards as they were when it began, and the
// card being read.
struct CanvasReadings::Run {
  QString workspaceID;
  CancelToken token;
  CanvasReader reader;
  // True when refresh was handed a reader; the run then goes ahead even if the host is not
  // configured.
  bool ownReader = false;
  std::function<void()> done;
  std::vector<ContentRef> refs;
  std::size_t next = 0;
  // The card being read.
  ContentRef ref;
  QString key;
  QUuid id;
  CanvasReadingInput input;
  CanvasReadingSource source;
  std::optional<CanvasReadingDecision> previousFocus;
};

// Writes the file on a serial queue of its own; a write asked for while
// another waits replaces it, so a burst of stored readings is one write.
struct CanvasReadings::Writer {
  std::mutex mutex;
  std::optional<CanvasReadingRecords> latest;
  int writes = 0;
};

// The read is the first task on the serial write queue, so a write posted later cannot overtake it
// and have its own records read back.
CanvasReadings::CanvasReadings(CanvasReadingsHost& host, QString file, CanvasReader reader)
    : host_(host),
      file_(std::move(file)),
      reader_(std::move(reader)),
      writer_(std::make_shared<Writer>()),
      writes_(std::make_unique<TaskQueue>()),
      workers_(std::make_unique<TaskQueue>()) {
  loaded_ = runOnQueue(*writes_, [path = file_] {
              return CanvasReadingsFile::readFile(path);
            }).then(this, [this](CanvasReadingRecords records) {
    if (records.empty()) return;
    // A batch built before this point lacks the file's records; the new revision makes isPrepared
    // and keep refuse it.
    ++recordsRevision_;
    if (!recordsTouched_) {
      records_ = std::move(records);
      Q_EMIT changed();
      return;
    }
    // Readings stored meanwhile are newer than the file's, and
    // the file was written without the ones read from it.
    records_.merge(records);
    persist();
  });
}

CanvasReadings::~CanvasReadings() {
  if (preparation_) preparation_->token.cancel();
}

// ---- batches ----

std::optional<Workspace> CanvasReadings::liveWorkspace(const QString& id) const {
  // library() returns a value, so the found pointer dies with this local; the workspace is handed
  // out as a copy.
  const Collection library = host_.library();
  const Workspace* workspace = library.workspaces.find(id);
  if (!workspace || workspace->trashed) return std::nullopt;
  return *workspace;
}

CanvasReadingRequest CanvasReadings::currentRequest(const Workspace& workspace) const {
  // The last argument is fixed, so a batch does not go stale when the host's configured() changes.
  return CanvasReadingRequest::of(workspace, host_.canvasWritingRevision(), false);
}

// Stricter than fittingBatch: a stored reading raises recordsRevision_ and the batch must be
// rebuilt, though cards may go on drawing from the old one meanwhile.
bool CanvasReadings::isPrepared(const Workspace& workspace) const {
  const auto batch = prepared_.find(workspace.id);
  return batch != prepared_.end() && batch->second.request == currentRequest(workspace) &&
         batch->second.recordsRevision == recordsRevision_;
}

// Moves the workspace to the back, the most recently used end, and evicts from the front. With a
// limit of 6, touching a seventh workspace drops the front one from both containers.
void CanvasReadings::touchPrepared(const QString& workspaceID) {
  std::erase(preparedOrder_, workspaceID);
  preparedOrder_.push_back(workspaceID);
  while (preparedOrder_.size() > static_cast<std::size_t>(kPreparedLimit)) {
    prepared_.erase(preparedOrder_.front());
    preparedOrder_.erase(preparedOrder_.begin());
  }
}

// Ends in `done` at once for a missing, trashed or already prepared workspace, otherwise from
// settle. Since `done` may run before prepare returns, a caller finishes its own setup first;
// since nothing may have been kept, `done` looks the batch up again.
void CanvasReadings::prepare(const QString& workspaceID, const CancelToken& token, std::function<void()> done) {
  const std::optional<Workspace> workspace = liveWorkspace(workspaceID);
  if (!workspace) {
    done();
    return;
  }
  if (isPrepared(*workspace)) {
    touchPrepared(workspaceID);
    done();
    return;
  }
  const CanvasReadingRequest request = currentRequest(*workspace);
  std::shared_ptr<Preparation> preparation = preparation_;
  // A build for the same request and revision is joined; otherwise the one in flight is cancelled,
  // and its waiters still get their `done` when it ends.
  if (!preparation || preparation->request != request || preparation->recordsRevision != recordsRevision_) {
    if (preparation_) preparation_->token.cancel();
    preparation = std::make_shared<Preparation>();
    preparation->request = request;
    preparation->recordsRevision = recordsRevision_;
    preparation_ = preparation;

    // Sources to reuse: the workspace's own last batch, else the most recently used one. The
    // pointer leads into prepared_, so the task captures a copy of the cards.
    const CanvasPreparedCards* earlier = nullptr;
    if (const auto own = prepared_.find(workspaceID); own != prepared_.end())
      earlier = &own->second.cards;
    else if (!preparedOrder_.empty()) {
      if (const auto last = prepared_.find(preparedOrder_.back()); last != prepared_.end())
        earlier = &last->second.cards;
    }
    runOnQueue(*workers_, [request, revision = recordsRevision_, workspace = *workspace, library = host_.library(),
                           records = records_, previous = earlier ? *earlier : CanvasPreparedCards(),
                           cancel = preparation->token] {
      return CanvasPreparedBatch::make(request, revision, workspace, library, records, previous, cancel);
    }).then(this, [this, preparation](std::optional<CanvasPreparedBatch> batch) {
      preparation->batch = std::move(batch);
      // A build that ended before its callers were done asking still settles
      // after them, so what they asked meanwhile counts.
      QMetaObject::invokeMethod(
          this,
          [this, preparation] {
            preparation->finished = true;
            settle(preparation);
          },
          Qt::QueuedConnection);
    });
  }
  // The first waiter to pass keep stores the batch and clears preparation_. Later ones fail the
  // identity test but find the batch in prepared_, so two waiters raise preparationCount_ by 1. A
  // cancelled token rules out just its own waiter; another can still keep the result.
  preparation->waiters.push_back({token, [this, preparation, token, request, done = std::move(done)] {
                                    const auto keep = [&] {
                                      if (!preparation->batch || token.isCancelled()) return false;
                                      if (preparation_ != preparation) return false;
                                      if (recordsRevision_ != preparation->recordsRevision) return false;
                                      const std::optional<Workspace> now = liveWorkspace(request.workspaceID);
                                      return now && currentRequest(*now) == request;
                                    };
                                    if (keep()) {
                                      preparation_.reset();
                                      ++preparationCount_;
                                      sourceBuildCount_ += preparation->batch->sourceBuildCount;
                                      prepared_.insert_or_assign(request.workspaceID, *preparation->batch);
                                      touchPrepared(request.workspaceID);
                                      Q_EMIT changed();
                                    }
                                    done();
                                  }});
  // A finished build whose batch nobody kept, say because the waiters were cancelled, stays in
  // preparation_; a later caller asking for the same state reuses it here without a new build.
  if (preparation->finished) settle(preparation);
}

void CanvasReadings::settle(const std::shared_ptr<Preparation>& preparation) {
  // Swapped out first: `done` may call prepare, which can append to the same preparation's waiters
  // and would invalidate the loop's iterators.
  std::vector<Preparation::Waiter> waiters;
  waiters.swap(preparation->waiters);
  for (Preparation::Waiter& waiter : waiters) waiter.done();
}

// The pointer leads into prepared_, so it must not be kept across a prepare, which may replace or
// evict the batch. Both workspace values are tested because the caller's may lag behind the
// library's.
const CanvasPreparedBatch* CanvasReadings::fittingBatch(const Workspace& workspace) const {
  const std::optional<Workspace> current = liveWorkspace(workspace.id);
  if (!current) return nullptr;
  const auto batch = prepared_.find(workspace.id);
  if (batch == prepared_.end()) return nullptr;
  const std::int64_t revision = host_.canvasWritingRevision();
  if (!batch->second.request.fits(workspace, revision, false) || !batch->second.request.fits(*current, revision, false))
    return nullptr;
  return &batch->second;
}

const CanvasPreparedCard* CanvasReadings::card(const ContentRef& ref, const Workspace& workspace) const {
  return preparedCard(fittingBatch(workspace), ref);
}

const CanvasPreparedCard* CanvasReadings::preparedCard(const CanvasPreparedBatch* batch, const ContentRef& ref) {
  if (!batch) return nullptr;
  const auto found = batch->cards.find(ref);
  return found == batch->cards.end() ? nullptr : &found->second;
}

std::optional<QString> CanvasReadings::title(const ContentRef& ref, const Workspace& workspace) const {
  if (const CanvasPreparedCard* prepared = card(ref, workspace)) return prepared->title;
  if (!ref.isThought()) return std::nullopt;
  const Collection library = host_.library();
  const Thought* thought = library.thoughts.find(ref.rawID);
  if (!thought) return std::nullopt;
  const QString trimmed = trimmedWhitespace(thought->title);
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// ---- the file ----

void CanvasReadings::persist() {
  records_ = CanvasReadingsFile::pruned(std::move(records_), host_.library());
  // Tells a file read that ends later to merge instead of replacing these records.
  recordsTouched_ = true;
  Q_EMIT changed();
  bool queued = false;
  {
    std::lock_guard lock(writer_->mutex);
    // Three calls before the queued task runs give one write with the third call's records.
    queued = writer_->latest.has_value();
    writer_->latest = records_;
  }
  if (queued) return; // the waiting write takes the newer records
  // Captures the shared Writer and the path, not `this`, and runs writeFile outside the lock so
  // persist does not wait for the disk. A persist during the write finds `latest` empty and posts
  // another task.
  writes_->post([writer = writer_, path = file_] {
    std::optional<CanvasReadingRecords> records;
    {
      std::lock_guard lock(writer->mutex);
      records.swap(writer->latest);
    }
    if (!records) return;
    CanvasReadingsFile::writeFile(path, *records);
    std::lock_guard lock(writer->mutex);
    ++writer->writes;
  });
}

void CanvasReadings::flushWrites() {
  writes_->run([] {});
}

int CanvasReadings::writes() const {
  std::lock_guard lock(writer_->mutex);
  return writer_->writes;
}

void CanvasReadings::forgetWorkspace(const QString& workspaceID) {
  // The slash keeps "ws1" from matching the keys of "ws10".
  const QString prefix = workspaceID + QLatin1Char('/');
  std::erase_if(records_, [&](const auto& entry) { return entry.first.startsWith(prefix); });
  ++recordsRevision_;
  prepared_.erase(workspaceID);
  std::erase(preparedOrder_, workspaceID);
  if (preparation_ && preparation_->request.workspaceID == workspaceID) {
    preparation_->token.cancel();
    preparation_.reset();
  }
  const auto named = [&](const QString& key) { return key.startsWith(prefix); };
  // With its requests_ entry gone, an answer still under way no longer matches in store and is
  // dropped.
  requests_.removeIf([&](const auto& entry) { return named(entry.key()); });
  failures_.removeIf([&](const auto& entry) { return named(entry.key()); });
  loading_.removeIf(named);
  persist();
}

// ---- refresh ----

void CanvasReadings::refresh(const QString& workspaceID, const CancelToken& token, CanvasReader reader,
                             std::function<void()> done) {
  auto run = std::make_shared<Run>();
  run->workspaceID = workspaceID;
  run->token = token;
  run->ownReader = static_cast<bool>(reader);
  run->reader = reader ? std::move(reader) : reader_;
  run->done = std::move(done);
  prepare(workspaceID, token, [this, run] {
    const std::optional<Workspace> workspace = liveWorkspace(run->workspaceID);
    if (!workspace || host_.readOnly() || (!run->ownReader && !host_.configured()) || !run->reader) {
      if (run->done) run->done();
      return;
    }
    // A snapshot of the order: cards added later wait for another refresh, cards removed meanwhile
    // are passed over by readCard.
    for (const Card& card : workspace->cards) run->refs.push_back(card.ref);
    nextCard(run);
  });
}

void CanvasReadings::nextCard(const std::shared_ptr<Run>& run) {
  if (run->token.isCancelled() || run->next >= run->refs.size()) {
    if (run->done) run->done();
    return;
  }
  run->ref = run->refs[run->next++];
  run->key = canvasReadingKey(run->workspaceID, run->ref);
  prepare(run->workspaceID, run->token, [this, run] { readCard(run); });
}

void CanvasReadings::readCard(const std::shared_ptr<Run>& run) {
  const std::optional<Workspace> workspace = liveWorkspace(run->workspaceID);
  // Despite its name it returns the card to read. Null means pass over: cancelled, card or
  // workspace gone, no fitting batch, no input to send, or a reading already stored.
  const auto skip = [&]() -> const CanvasPreparedCard* {
    if (run->token.isCancelled() || !workspace) return nullptr;
    if (std::ranges::none_of(workspace->cards, [&](const Card& card) { return card.ref == run->ref; })) return nullptr;
    const CanvasPreparedCard* prepared = card(run->ref, *workspace);
    if (!prepared || !prepared->source.input || prepared->record) return nullptr;
    return prepared;
  };
  const CanvasPreparedCard* prepared = skip();
  if (!prepared) {
    nextCard(run);
    return;
  }
  // Copied into the run because `prepared` points into prepared_, which may change while the
  // reader works.
  run->input = *prepared->source.input;
  run->input.existingOverview = prepared->overview;
  run->previousFocus = prepared->focus;
  run->source = prepared->source;

  run->id = QUuid::createUuid();
  // Takes the card over from another run still reading it: that run's id no longer matches, so its
  // answer will be dropped.
  requests_.insert(run->key, run->id);
  loading_.insert(run->key);
  failures_.remove(run->key);
  Q_EMIT changed();

  run->reader(run->input, run->token).then(this, [this, run](ModelResult<CanvasReadingDecision> answer) {
    answered(run, std::move(answer));
  });
}

void CanvasReadings::answered(const std::shared_ptr<Run>& run, ModelResult<CanvasReadingDecision> answer) {
  if (!answer) {
    fail(run, answer.error());
    return;
  }
  // Checked off the GUI thread, on copies.
  runOnQueue(*workers_, [decision = *answer, input = run->input] {
    return decision.validated(input);
  }).then(this, [this, run](ModelResult<CanvasReadingDecision> checked) {
    if (!checked) {
      fail(run, checked.error());
      return;
    }
    CanvasReadingDecision decision = std::move(*checked);
    // A focus chosen before (even "none") outlives a new answer.
    if (run->previousFocus) decision.focusBlockID = run->previousFocus->focusBlockID;
    if (run->token.isCancelled()) {
      fail(run, ModelError::cancelled());
      return;
    }
    // Brings the batch up to date, since store compares the card's present fingerprint with the
    // one asked about.
    prepare(run->workspaceID, run->token, [this, run, decision = std::move(decision)] { store(run, decision); });
  });
}

void CanvasReadings::store(const std::shared_ptr<Run>& run, CanvasReadingDecision decision) {
  const auto current = [&] {
    if (run->token.isCancelled() || requests_.value(run->key) != run->id || host_.readOnly()) return false;
    if (!run->ownReader && !host_.configured()) return false;
    const std::optional<Workspace> workspace = liveWorkspace(run->workspaceID);
    if (!workspace) return false;
    if (std::ranges::none_of(workspace->cards, [&](const Card& card) { return card.ref == run->ref; })) return false;
    const CanvasPreparedCard* prepared = card(run->ref, *workspace);
    return prepared && prepared->source.fingerprint == run->source.fingerprint;
  };
  if (!current()) {
    endTurn(run);
    nextCard(run);
    return;
  }
  records_.insert_or_assign(run->key,
                            CanvasReadingRecord{run->ref.id(), run->source.bodyFingerprint, run->source.fingerprint,
                                                std::move(decision), run->source.focusFingerprint});
  // Must come before the prepare below, or isPrepared would accept the batch that lacks this
  // reading.
  ++recordsRevision_;
  persist();
  // The card stays marked as loading until this prepare ends, so the mark is not cleared ahead of
  // the new overview.
  prepare(run->workspaceID, run->token, [this, run] {
    endTurn(run);
    nextCard(run);
  });
}

void CanvasReadings::fail(const std::shared_ptr<Run>& run, const ModelError& error) {
  // A cancelled run, or one whose card another run has taken over, leaves no failure behind.
  if (!run->token.isCancelled() && !error.isCancellation() && requests_.value(run->key) == run->id)
    failures_.insert(run->key, error.description());
  endTurn(run);
  nextCard(run);
}

void CanvasReadings::endTurn(const std::shared_ptr<Run>& run) {
  // If a second run has taken the card, its request and loading mark stay for that run to clear.
  if (requests_.value(run->key) == run->id) {
    requests_.remove(run->key);
    loading_.remove(run->key);
  }
  Q_EMIT changed();
}

// ---- what a card shows ----

CanvasCardReading CanvasReadings::reading(const ContentRef& ref, const Workspace& workspace) const {
  return readingFrom(fittingBatch(workspace), ref, workspace);
}

std::vector<CanvasCardReading> CanvasReadings::readings(const Workspace& workspace) const {
  // The batch is checked against the workspace once, not once per card.
  const CanvasPreparedBatch* batch = fittingBatch(workspace);
  std::vector<CanvasCardReading> all;
  all.reserve(workspace.cards.size());
  for (const Card& card : workspace.cards) all.push_back(readingFrom(batch, card.ref, workspace));
  return all;
}

CanvasCardReading CanvasReadings::readingFrom(const CanvasPreparedBatch* batch, const ContentRef& ref,
                                              const Workspace& workspace) const {
  CanvasCardReading shown;
  const QString key = canvasReadingKey(workspace.id, ref);
  shown.loading = loading_.contains(key);
  if (const auto failure = failures_.constFind(key); failure != failures_.cend()) shown.failure = *failure;
  // Loading and failure come from the key alone and show even without a fitting batch; overview
  // and focus need one.
  if (const CanvasPreparedCard* prepared = preparedCard(batch, ref)) {
    if (prepared->record)
      shown.overview = prepared->record->decision.overview;
    else if (prepared->overview)
      shown.overview = prepared->overview;
    if (prepared->focus)
      shown.focus = CanvasReadingPolicy::focusedPassage(ref, *prepared->focus, workspace, host_.library());
  }
  return shown;
}

void CanvasReadings::retry(const QString& workspaceID) {
  // Nothing else holds this token, so the run goes on to the last card. Cards with a stored
  // reading are passed over, and the default reader needs a configured host.
  refresh(workspaceID, CancelToken());
}

} // namespace velmora

/*
 * Turns canvas and library changes into suggestions that wait for the user, without hashing the
 * library on the GUI thread. A call to schedule() or retry() leads through evaluate() and
 * evaluateWithCache() to decide(), which reuses the cached batch or calls request(); the finder's
 * answer then passes through checkAnswer() before it is stored and offered. Each step that resumes
 * after a wait must first prove it is still wanted, using its cancel token, the request id, the
 * active workspace or the collection revision. The cache in batches_ has to be loaded before
 * decide() runs, and reveal() later hands the offered suggestions to the host.
 */
#include "Velmora/intelligence/WorkspaceDiscovery.h"
#include "Velmora/intelligence/QueuedWork.h"

#include "Velmora/canvas/CanvasSuggestionPolicy.h"
#include "Velmora/intelligence/WorkspaceDiscoveryInput.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/foundation/Pending.h"
#include "core/import/Sha256.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"
#include "core/storage/TaskQueue.h"

#include <algorithm>

namespace velmora {

namespace {

// The evidence holds only if the whole text of the reference still hashes to the stored
// fingerprint and the named block still contains the quote. An edit to any text that goes into
// that hash therefore rejects the suggestion, even when the quoted words are untouched. A missing
// block also gives false.
bool quoteStillThere(const SuggestionEvidence& evidence, const ContentRef& ref, const Collection& library) {
  if (Sha256::hexOf(text(library, ref).toUtf8()) != evidence.sourceFingerprint) return false;
  for (const Block& block : content(library, ref))
    if (block.id == evidence.blockID) return plainText(block).contains(evidence.quote, Qt::CaseSensitive);
  return false;
}

// Still offerable beside what the workspace holds now.
bool standsBeside(const Suggestion& suggestion, const Workspace& workspace, const Collection& library) {
  if (!isAvailable(library, suggestion.ref)) return false;
  // Cards, exclusions and declined entries whose content is no longer available do not block a
  // suggestion.
  const auto clashes = [&](const ContentRef& other) {
    return isAvailable(library, other) && CanvasSuggestionPolicy::overlaps(suggestion.ref, other, library);
  };
  return std::ranges::none_of(workspace.cards, [&](const Card& card) { return clashes(card.ref); }) &&
         std::ranges::none_of(workspace.excluded, clashes) && std::ranges::none_of(workspace.declined, clashes);
}

} // namespace

WorkspaceDiscovery::WorkspaceDiscovery(std::unique_ptr<WorkspaceDiscoveryHost> host, RelatedWritingFinder finder,
                                       QString cacheFile, DelayedCalls& delays, std::chrono::milliseconds delay)
    : host_(std::move(host)),
      finder_(std::move(finder)),
      delays_(delays),
      delay_(delay),
      disk_(std::make_unique<WorkspaceDiscoveryDisk>(std::move(cacheFile))),
      worker_(std::make_unique<TaskQueue>()) {}

WorkspaceDiscovery::~WorkspaceDiscovery() {
  // Cancelling before the queues are reset lets a fingerprint run still on the worker stop at its
  // next thought, which shortens the wait below.
  evaluationCall_.reset();
  evaluationToken_.cancel();
  requestToken_.cancel();
  // Work already posted finishes before the queues go; its answers find no
  // receiver.
  worker_.reset();
  disk_.reset();
}

bool WorkspaceDiscovery::enabled() const {
  return !host_->browsing() && !host_->readOnly() && host_->configured();
}

void WorkspaceDiscovery::setPending(std::vector<Suggestion> pending) {
  // Evaluations often arrive at the same list again; comparing first keeps changed() from firing
  // when there is nothing new to show.
  if (pending == pending_) return;
  pending_ = std::move(pending);
  Q_EMIT changed();
}

void WorkspaceDiscovery::setFailure(std::optional<QString> failure) {
  if (failure == failure_) return;
  failure_ = std::move(failure);
  Q_EMIT changed();
}

// Both ids must match: activeWorkspaceID_ is cleared by cancel(), while the host may already show
// another workspace before schedule() has run for it.
bool WorkspaceDiscovery::stillShowing(const QString& workspaceID) const {
  if (activeWorkspaceID_ != workspaceID || !enabled() || !host_->onCanvas()) return false;
  const std::optional<Workspace> current = host_->workspace();
  return current && current->id == workspaceID;
}

void WorkspaceDiscovery::schedule() {
  const std::optional<Workspace> workspace = host_->workspace();
  if (!enabled() || !host_->onCanvas() || !workspace) return cancel();
  // Only a switch of workspace resets everything. A change within the same workspace leaves a
  // running request and a shown failure alone. The id is set after cancel(), because cancel()
  // clears it.
  if (activeWorkspaceID_ != workspace->id) {
    cancel();
    activeWorkspaceID_ = workspace->id;
  }
  const Collection library = host_->library();
  std::vector<Suggestion> offered;
  // Filtered at once and not after the delay, so a suggestion that clashes with a card just added
  // disappears immediately.
  for (const Suggestion& suggestion : pending_)
    if (standsBeside(suggestion, *workspace, library)) offered.push_back(suggestion);
  setPending(std::move(offered));
  startEvaluation(false);
}

// Drops all work and visible state but keeps batches_, so coming back to a workspace can offer its
// cached answer without a model call.
void WorkspaceDiscovery::cancel() {
  evaluationCall_.reset();
  evaluationToken_.cancel();
  stopRequest();
  activeWorkspaceID_.reset();
  failedFingerprint_.reset();
  setPending({});
  setFailure(std::nullopt);
}

void WorkspaceDiscovery::clearCache() {
  cancel();
  batches_.clear();
  // An empty cache counts as loaded; otherwise the next evaluation would read the file and could
  // bring the old batches back.
  loaded_ = true;
  persist();
}

// Clearing the id makes a late answer fail its id comparison, and the new token gives the next
// request one that is not cancelled.
void WorkspaceDiscovery::stopRequest() {
  requestToken_.cancel();
  requestToken_ = CancelToken();
  requestID_.reset();
  requestedFingerprint_.reset();
}

// Each call replaces the waiting one, so a burst of changes ends in a single evaluation. A model
// request in flight is left running; decide() judges whether it still fits.
void WorkspaceDiscovery::startEvaluation(bool force) {
  evaluationCall_.reset();
  evaluationToken_.cancel();
  evaluationToken_ = CancelToken();
  const CancelToken token = evaluationToken_;
  if (force) return evaluate(true, token);
  evaluationCall_ = delays_.after(delay_, [this, token] {
    evaluationCall_.reset();
    evaluate(false, token);
  });
}

void WorkspaceDiscovery::retry() {
  startEvaluation(true);
}

void WorkspaceDiscovery::dismissFailure() {
  setFailure(std::nullopt);
}

void WorkspaceDiscovery::evaluate(bool force, CancelToken token) {
  if (token.isCancelled()) return;
  const std::optional<Workspace> workspace = host_->workspace();
  if (!enabled() || !host_->onCanvas() || !workspace) return cancel();
  if (activeWorkspaceID_ != workspace->id) {
    // Another workspace shows: start over for it at its next schedule.
    cancel();
    activeWorkspaceID_ = workspace->id;
    return;
  }
  if (loaded_) return evaluateWithCache(force, token, *workspace);
  disk_->read().then(this, [this, force, token, workspace = *workspace](WorkspaceDiscoveryBatches read) {
    // A cancelled evaluation leaves the reading to a later one.
    if (token.isCancelled()) return;
    // Several evaluations may have started a read before the first one finished. Only the first
    // result is taken, since a later one would overwrite batches stored in the meantime.
    if (!loaded_) {
      batches_ = std::move(read);
      loaded_ = true;
    }
    evaluateWithCache(force, token, workspace);
  });
}

void WorkspaceDiscovery::evaluateWithCache(bool force, CancelToken token, Workspace workspace) {
  // The revision is taken together with the library copy, so comparing it afterwards tells whether
  // the worker hashed the current library.
  const std::int64_t revision = host_->collectionRevision();
  auto library = std::make_shared<const Collection>(host_->library());
  runQueued<std::optional<Input>>(*worker_, [workspace, library, token]() -> std::optional<Input> {
    SuggestionWorkspaceContext context(workspace, *library);
    std::optional<QString> fingerprint = WorkspaceDiscoveryDigest::fingerprint(context.fingerprint, *library, token);
    if (!fingerprint) return std::nullopt;
    return Input{std::move(context), std::move(*fingerprint)};
  }).then(this, [this, force, token, workspace, library, revision](std::optional<Input> input) {
    ++evaluations_;
    // A newer change has scheduled an evaluation of its own.
    if (!input || token.isCancelled() || activeWorkspaceID_ != workspace.id ||
        host_->collectionRevision() != revision || !enabled())
      return;
    decide(force, workspace, *input, *library);
  });
}

void WorkspaceDiscovery::decide(bool force, const Workspace& workspace, const Input& input, const Collection& library) {
  if (!input.context.hasWriting && input.context.purpose.trimmed().isEmpty()) {
    // The canvas is about nothing yet.
    stopRequest();
    setPending({});
    setFailure(std::nullopt);
    return;
  }
  const auto batch = batches_.find(workspace.id);
  // The context fingerprint decides whether cached results may be shown, the full fingerprint
  // whether they suffice. If a batch was made for context C and input F, and the input is now C
  // and G because a thought elsewhere was edited, its valid results are shown and a request for G
  // still follows.
  if (batch != batches_.end() && batch->second.contextFingerprint == input.context.fingerprint) {
    setPending(valid(batch->second.results, workspace, library));
    if (!force && batch->second.fingerprint == input.fingerprint) return;
  } else {
    // Made for another context: never shown.
    setPending({});
  }
  // Without the check on failedFingerprint_, each later change that leaves the input alone would
  // repeat a request that has just failed.
  if (!force && (requestedFingerprint_ == input.fingerprint || failedFingerprint_ == input.fingerprint)) return;
  request(workspace, input);
}

void WorkspaceDiscovery::request(const Workspace& workspace, const Input& input) {
  stopRequest();
  setFailure(std::nullopt);
  failedFingerprint_.reset();
  const QUuid id = QUuid::createUuid();
  // The id and fingerprint are recorded before the finder is called, so the answer handler can
  // recognise its own request whenever it runs.
  requestID_ = id;
  requestedFingerprint_ = input.fingerprint;
  const CancelToken token = requestToken_;
  finder_(workspace, input.context, token)
      .then(this, [this, id, token, workspace, input](const ModelResult<std::vector<Suggestion>>& answer) {
        if (requestID_ != id || token.isCancelled()) return endRequest(id);
        if (!answer) {
          requestFailed(id, workspace, input);
          return endRequest(id);
        }
        if (!stillShowing(workspace.id)) return endRequest(id);
        checkAnswer(id, workspace, input, *answer);
      });
}

void WorkspaceDiscovery::checkAnswer(QUuid id, Workspace workspace, Input input, std::vector<Suggestion> answer) {
  const std::int64_t revision = host_->collectionRevision();
  auto library = std::make_shared<const Collection>(host_->library());
  const std::optional<Workspace> current = host_->workspace();
  if (!current) return endRequest(id);
  const CancelToken token = requestToken_;
  runQueued<std::optional<Checked>>(*worker_, [current = *current, library, answer, token]() -> std::optional<Checked> {
    SuggestionWorkspaceContext context(current, *library);
    std::optional<QString> fingerprint = WorkspaceDiscoveryDigest::fingerprint(context.fingerprint, *library, token);
    if (!fingerprint) return std::nullopt;
    return Checked{Input{std::move(context), std::move(*fingerprint)}, valid(answer, current, *library)};
  }).then(this, [this, id, token, workspace, input, answer, revision](std::optional<Checked> checked) {
    if (!checked || token.isCancelled() || requestID_ != id) return endRequest(id);
    if (host_->collectionRevision() != revision) {
      // The library moved while the answer was checked: check it again.
      if (stillShowing(workspace.id)) return checkAnswer(id, workspace, input, answer);
      return endRequest(id);
    }
    // The answer is compared with the input as it is now. If F was asked for and the library now
    // gives G, the answer is discarded. The request is ended before scheduling, because otherwise
    // text changed back to F would look like a request still in flight and would not be asked for.
    if (checked->input.fingerprint != input.fingerprint) {
      // What matters changed while the model answered: ask again later.
      endRequest(id);
      return schedule();
    }
    // Stored even when no suggestion survived the check, so an unchanged input is not sent to the
    // model again.
    batches_[workspace.id] =
        WorkspaceDiscoveryBatch{input.fingerprint, input.context.fingerprint, checked->suggestions};
    setPending(checked->suggestions);
    setFailure(std::nullopt);
    persist();
    endRequest(id);
  });
}

void WorkspaceDiscovery::requestFailed(QUuid id, const Workspace& workspace, const Input& input) {
  if (requestID_ != id || requestToken_.isCancelled() || !stillShowing(workspace.id)) return;
  const std::optional<Workspace> current = host_->workspace();
  // Only the context is compared here, which avoids hashing all writing on the GUI thread. If
  // other writing changed, the failure is recorded for the old input, and the next evaluation
  // finds a different fingerprint and asks again. stillShowing() has just confirmed that a
  // workspace exists, so current can be dereferenced.
  if (SuggestionWorkspaceContext(*current, host_->library()).fingerprint != input.context.fingerprint) {
    endRequest(id);
    return schedule();
  }
  failedFingerprint_ = input.fingerprint;
  setFailure(failureText());
}

void WorkspaceDiscovery::endRequest(QUuid id) {
  // A late handler of a superseded request must not clear the state of the one that replaced it.
  if (requestID_ != id) return;
  requestID_.reset();
  requestedFingerprint_.reset();
}

void WorkspaceDiscovery::reveal() {
  const std::optional<Workspace> workspace = host_->workspace();
  if (!enabled() || !host_->onCanvas() || !workspace || activeWorkspaceID_ != workspace->id) return;
  const auto batch = batches_.find(workspace->id);
  if (batch == batches_.end()) return;
  const Collection library = host_->library();
  // The canvas may have changed within the delay, before an evaluation replaced pending_;
  // suggestions made for the earlier context are withdrawn instead of placed.
  if (SuggestionWorkspaceContext(*workspace, library).fingerprint != batch->second.contextFingerprint) {
    setPending({});
    return schedule();
  }
  const std::vector<Suggestion> shown = valid(pending_, *workspace, library);
  setPending({});
  // Only the results go; the fingerprints stay, so decide() still recognises the input and neither
  // offers the revealed suggestions again nor asks for new ones. This comes before present(), in
  // case the new cards set off another evaluation.
  batch->second.results.clear();
  host_->present(shown);
  persist();
}

void WorkspaceDiscovery::persist() {
  const Collection library = host_->library();
  std::erase_if(batches_, [&](const auto& entry) {
    const Workspace* workspace = library.workspaces.find(entry.first);
    return !workspace || workspace->trashed;
  });
  // Raised before every write because the disk drops a revision that is not above its last. Both
  // counters start at 0, so the first write carries 1.
  ++diskRevision_;
  disk_->write(batches_, diskRevision_);
}

// The workspace is taken by value because placeholder cards are added to it, and those must not
// reach the caller's copy.
std::vector<Suggestion> WorkspaceDiscovery::valid(const std::vector<Suggestion>& suggestions, Workspace workspace,
                                                  const Collection& library) {
  std::vector<Suggestion> result;
  for (const Suggestion& suggestion : suggestions) {
    // The limit counts accepted suggestions, not examined ones: of seven where the first two are
    // ineligible, the other five can all be returned.
    if (result.size() == std::size_t(kShownLimit)) break;
    if (!CanvasSuggestionPolicy::isEligible(suggestion.ref, workspace, library)) continue;
    if (suggestion.evidence && !quoteStillThere(*suggestion.evidence, suggestion.ref, library)) continue;
    result.push_back(suggestion);
    // Later suggestions that overlap this one are no longer eligible.
    Card placeholder{suggestion.ref};
    placeholder.suggested = true;
    workspace.cards.push_back(std::move(placeholder));
  }
  return result;
}

} // namespace velmora

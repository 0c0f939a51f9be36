/*
 * Fetches an explanation for a suggested card and writes it onto the card once it is verified.
 * refresh screens the card, registers a new id under the card's key and asks; the answer goes to
 * settle, which checks it against the library as it stands by then, while an abandoned call goes
 * straight to finish. requests_ holds the newest id for a key and loading_ holds the same keys, so
 * the two are filled and emptied together. An entry in failures_ stays after its request ends,
 * until the next request for that key starts.
 */
#include "Velmora/intelligence/SuggestionDetails.h"

#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/SuggestionEvidencePolicy.h"

#include "core/foundation/Pending.h"
#include "core/model/Availability.h"
#include "core/model/Collection.h"

#include <algorithm>

namespace velmora {

namespace suggestionDetailTexts {
QString unverified() {
  return QStringLiteral("No explanation could be verified against the original writing.");
}
} // namespace suggestionDetailTexts

namespace suggestion_details {

// An already fulfilled result, so callers of refresh can wait the same way whether or not a
// request was needed.
Pending<void> nothingToDo() {
  Promise<void> promise;
  promise.fulfil();
  return promise.pending();
}

// The workspace when it exists and is not trashed.
const Workspace* liveWorkspace(const Collection& library, const QString& workspaceID) {
  const Workspace* workspace = library.workspaces.find(workspaceID);
  return workspace && !workspace->trashed ? workspace : nullptr;
}

// Index of the first card for `ref` that is a suggestion nobody took over,
// while its writing is available: trashed writing is never sent to the
// model, nor explained.
std::optional<std::size_t> untakenSuggestion(const Collection& library, const Workspace& workspace,
                                             const ContentRef& ref) {
  // Checked before the cards, so one test of the reference covers every card that shows it.
  if (!isAvailable(library, ref)) return std::nullopt;
  for (std::size_t i = 0; i < workspace.cards.size(); ++i) {
    const Card& card = workspace.cards[i];
    if (card.ref == ref && card.suggested && !card.kept) return i;
  }
  return std::nullopt;
}

} // namespace suggestion_details

// Everything settle needs, held by value, because the library may have been replaced by the time
// the answer arrives.
struct SuggestionDetails::Request {
  QString key;
  QUuid id;
  ContentRef ref;
  QString workspaceID;
  SuggestionExplanationInput input;
  CancelToken token;
};

SuggestionDetails::SuggestionDetails(IntelligenceHost& host, ExplanationAsker asker, QObject* parent)
    : QObject(parent), host_(host), asker_(std::move(asker)) {}

QString SuggestionDetails::key(const QString& workspaceID, const ContentRef& ref) {
  return workspaceID + QLatin1Char('/') + ref.id();
}

std::optional<QString> SuggestionDetails::failure(const QString& key) const {
  auto found = failures_.constFind(key);
  if (found == failures_.constEnd()) return std::nullopt;
  return *found;
}

// A default token and no asker of its own: the request goes to asker_, and the returned completion
// is dropped.
void SuggestionDetails::refresh(const ContentRef& ref, const QString& workspaceID) {
  refresh(ref, workspaceID, CancelToken());
}

Pending<void> SuggestionDetails::refresh(const ContentRef& ref, const QString& workspaceID, const CancelToken& token,
                                         const ExplanationAsker& asker) {
  using namespace suggestion_details;
  if (host_.readOnly()) return nothingToDo();
  const Collection library = host_.library();
  const Workspace* workspace = liveWorkspace(library, workspaceID);
  if (!workspace) return nothingToDo();
  const std::optional<std::size_t> index = untakenSuggestion(library, *workspace, ref);
  if (!index) return nothingToDo();
  // Evidence that still holds needs no new call; this is what keeps repeated refreshes of an
  // explained card from asking again.
  if (SuggestionEvidencePolicy::current(workspace->cards[*index], *workspace, library)) return nothingToDo();

  // The input is built before asking and kept with the request, so settle can build it again and
  // see whether the writing changed meanwhile.
  Request request{key(workspaceID, ref),
                  QUuid::createUuid(),
                  ref,
                  workspaceID,
                  SuggestionExplanationInput(ref, *workspace, library),
                  token};
  // Replaces the id of an earlier request for the same key. If A is waiting when B starts, the
  // entry holds B, so A's later finish finds a different id and leaves B's loading mark in place.
  requests_.insert(request.key, request.id);
  loading_.insert(request.key);
  failures_.remove(request.key);
  Q_EMIT changed();

  // An asker passed in wins over the member. With neither set, a setup error is delivered through
  // the same path as a real answer, so it is recorded as a failure and the loading mark is
  // cleared.
  const ExplanationAsker& ask = asker ? asker : asker_;
  Pending<ModelResult<SuggestionExplanationDecision>> answer;
  if (ask) {
    answer = ask(request.input, token);
  } else {
    Promise<ModelResult<SuggestionExplanationDecision>> promise;
    promise.fulfil(std::unexpected(ModelError::setup()));
    answer = promise.pending();
  }
  // A call abandoned without an answer still ends its request.
  return answer.then(
      this, [this, request](const ModelResult<SuggestionExplanationDecision>& result) { settle(request, result); },
      [this, request] { finish(request); });
}

void SuggestionDetails::settle(const Request& request, const ModelResult<SuggestionExplanationDecision>& answer) {
  using namespace suggestion_details;
  // A key with no entry yields a null id, which never equals a created one, so a request whose
  // entry is gone does not count as newest.
  const bool newest = requests_.value(request.key) == request.id;
  // Cancellation is tested before other errors, so that giving up is not shown as a failure.
  if (request.token.isCancelled() || (!answer && answer.error().isCancellation())) {
    finish(request);
    return;
  }
  if (!answer) {
    if (newest) failures_.insert(request.key, answer.error().description());
    finish(request);
    return;
  }
  if (!newest || host_.readOnly()) {
    finish(request);
    return;
  }
  // Read afresh: the copy refresh worked on may be out of date, and assigning it back would undo
  // edits made while waiting.
  Collection library = host_.library();
  const Workspace* workspace = liveWorkspace(library, request.workspaceID);
  const std::optional<std::size_t> index =
      workspace ? untakenSuggestion(library, *workspace, request.ref) : std::optional<std::size_t>();
  // The writing moved on while the model was thinking: the answer is about
  // something no longer there, and whoever shows the card asks again.
  if (!index || SuggestionExplanationInput(request.ref, *workspace, library) != request.input) {
    finish(request);
    return;
  }
  const std::optional<Suggestion> verified = answer->suggestion(request.ref, request.input, library);
  if (!verified) {
    // No test for newest is needed here, since superseded requests have already returned.
    failures_.insert(request.key, suggestionDetailTexts::unverified());
    finish(request);
    return;
  }
  Workspace explained = *workspace;
  Card& card = explained.cards[*index];
  card.reason = verified->reason;
  card.evidence = verified->evidence;
  // Copied out first, because explained is moved from in the next statement.
  const QString workspaceID = explained.id;
  library.workspaces.set(workspaceID, std::move(explained));
  // Assigned before finish, so whoever reacts to changed() finds the card already written when its
  // loading mark goes.
  host_.assignLibrary(std::move(library));
  finish(request);
}

// The signal goes out even when a superseded request removed nothing. For a failure recorded in
// settle, this one signal announces both the failure and the end of loading.
void SuggestionDetails::finish(const Request& request) {
  if (requests_.value(request.key) == request.id) {
    requests_.remove(request.key);
    loading_.remove(request.key);
  }
  Q_EMIT changed();
}

} // namespace velmora

/*
 * Runs the related-writing request as a chain of futures: key, meaning search, preparation on the
 * worker, one JSON reply from the client, and the check of that reply on the worker. Each step can
 * end the chain early by settling one shared promise, so the caller gets a single result wherever
 * it stops. The lambdas keep the library copy, the sent request and the promise alive by capturing
 * them. A second function turns the index's busy state into a future that callers can wait for
 * first.
 */
#include "Velmora/intelligence/RelatedWritingCall.h"
#include "Velmora/intelligence/QueuedWork.h"

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/RelatedWriting.h"

#include "core/foundation/Pending.h"
#include "core/storage/TaskQueue.h"

namespace velmora::RelatedWritingCall {

namespace {

using RelatedResult = ModelResult<std::vector<Suggestion>>;

void settleRelated(Promise<RelatedResult>& promise, RelatedResult result) {
  promise.fulfil(std::move(result));
}

} // namespace

Pending<RelatedResult> suggestions(Intelligence& intelligence, Collection library, const Workspace& workspace,
                                   const SuggestionWorkspaceContext& context, std::shared_ptr<TaskQueue> worker,
                                   const CancelToken& token) {
  auto promise = std::make_shared<Promise<RelatedResult>>();
  Pending<RelatedResult> future = promise->pending();
  // The key is asked for before any search, so a caller without one gets the error in a future
  // that is already settled.
  const ModelResult<QString> key = intelligence.requireKey();
  if (!key) {
    settleRelated(*promise, std::unexpected(key.error()));
    return future;
  }
  // One library value serves the preparation and the checks.
  auto copy = std::make_shared<const Collection>(std::move(library));
  const QString apiKey = *key;
  Intelligence* owner = &intelligence;
  intelligence.search(RelatedWriting::searchQuery(workspace, context), token)
      .then(owner, [owner, promise, copy, workspace, context, worker, token,
                    apiKey](const ModelResult<std::vector<SearchMatch>>& matches) {
        // Each continuation checks the token again, because it may have been cancelled while the
        // step before was running; a cancellation takes precedence over that step's own error.
        if (token.isCancelled()) return settleRelated(*promise, std::unexpected(ModelError::cancelled()));
        if (!matches) return settleRelated(*promise, std::unexpected(matches.error()));
        std::vector<ContentRef> found;
        // Matches without a ref are dropped: three matches of which one has none give two entries
        // for the preparation.
        for (const SearchMatch& match : *matches)
          if (match.ref) found.push_back(*match.ref);
        runQueued<std::optional<RelatedWriting::Request>>(*worker, [found = std::move(found), workspace, copy, context,
                                                                    token] {
          return RelatedWriting::prepare(found, workspace, *copy, context, token);
        }).then(owner, [owner, promise, copy, worker, token, apiKey](std::optional<RelatedWriting::Request> request) {
          if (token.isCancelled() || !request) return settleRelated(*promise, std::unexpected(ModelError::cancelled()));
          if (request->candidates.empty()) return settleRelated(*promise, std::vector<Suggestion>{});
          // Shared because the payload is read here and the same request is needed again when the
          // reply is checked on the worker.
          auto sent = std::make_shared<const RelatedWriting::Request>(std::move(*request));
          owner->client()
              .jsonResponse(Intelligence::reasoningModel(), RelatedWriting::instructions(),
                            QString::fromUtf8(sent->payload), RelatedWriting::schema(), apiKey, token)
              .then(owner, [owner, promise, copy, worker, token, sent](const ModelResult<QJsonObject>& reply) {
                if (token.isCancelled()) return settleRelated(*promise, std::unexpected(ModelError::cancelled()));
                if (!reply) return settleRelated(*promise, std::unexpected(reply.error()));
                runQueued<std::vector<Suggestion>>(*worker, [answer = *reply, sent, copy] {
                  return RelatedWriting::accept(answer, *sent, *copy);
                }).then(owner, [promise, token](std::vector<Suggestion> accepted) {
                  if (token.isCancelled()) return settleRelated(*promise, std::unexpected(ModelError::cancelled()));
                  settleRelated(*promise, std::move(accepted));
                });
              });
        });
      });
  return future;
}

Pending<void> preparationSettled(Intelligence& intelligence) {
  auto promise = std::make_shared<Promise<void>>();
  Pending<void> future = promise->pending();
  if (!intelligence.preparing()) {
    promise->fulfil();
    return future;
  }
  // Held by pointer because the lambda must know its own connection, which exists only after
  // connect has returned.
  auto connection = std::make_shared<QMetaObject::Connection>();
  Intelligence* owner = &intelligence;
  *connection = QObject::connect(owner, &Intelligence::changed, owner, [owner, promise, connection] {
    if (owner->preparing()) return;
    // Disconnecting comes before fulfilling, so a later change, even one set off by the
    // fulfilment, cannot fulfil the promise twice.
    QObject::disconnect(*connection);
    promise->fulfil();
  });
  return future;
}

} // namespace velmora::RelatedWritingCall

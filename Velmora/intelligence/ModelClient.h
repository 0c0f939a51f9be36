#pragma once
// The model-service client: one authenticated POST of a JSON body to a path
// of the service (`requestData`), a JSON object in and out (`request`), and
// the structured-output call that asks the reasoning model for a JSON object
// matching a schema (`jsonResponse`). It keeps no state between calls; the
// key travels with each one. Nothing retries.
//
// Every failure ends in one of the client's sentences (ModelError::message)
// or, when the caller's token was cancelled, in ModelError::cancelled, which
// is never shown: a superseded call is told apart from a failed one.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/ModelEndpoint.h"
#include "Velmora/intelligence/ModelError.h"
#include "Velmora/intelligence/ModelTransport.h"
#include "core/foundation/Pending.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

class ModelClient {
public:
  ModelClient(ModelTransport& transport, ModelEndpoint endpoint)
      : transport_(transport), endpoint_(std::move(endpoint)) {}

  const ModelEndpoint& endpoint() const { return endpoint_; }

  // The reply body of a 2xx status, as it is (an empty body included).
  Pending<ModelResult<QByteArray>> requestData(const QString& path, const QByteArray& body, const QString& key,
                                               const CancelToken& token = {}) const;
  // The reply must be a JSON object.
  Pending<ModelResult<QJsonObject>> request(const QString& path, const QJsonObject& body, const QString& key,
                                            const CancelToken& token = {}) const;
  // The model's answer: the joined output text parsed as a JSON object (not
  // checked against the schema; each caller validates what it reads).
  Pending<ModelResult<QJsonObject>> jsonResponse(const QString& model, const QString& instructions,
                                                 const QString& input, const QJsonObject& schema, const QString& key,
                                                 const CancelToken& token = {}) const;

  // ---- the pure parts, for the calls above and their tests ----

  // Nothing for a 2xx status; otherwise the sentence for the status (or for
  // a reply that was no HTTP response).
  static std::optional<ModelError> statusError(std::optional<int> status);
  static ModelError transportError(TransportFailure failure);
  // The "responses" body of a structured-output call.
  static QJsonObject structuredOutputBody(const QString& model, const QString& instructions, const QString& input,
                                          const QJsonObject& schema);
  // Joins every string "text" of every "content" entry of every "output"
  // item, in order, and parses the result as a JSON object.
  static ModelResult<QJsonObject> structuredAnswer(const QJsonObject& reply);
  // The key goes verbatim into a header: a line break or other control
  // character in it would let it write headers of its own.
  static bool isHeaderSafe(const QString& key);

private:
  ModelTransport& transport_;
  ModelEndpoint endpoint_;
};

} // namespace velmora

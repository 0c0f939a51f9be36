/*
 * Turns a model call into a POST and its reply back into JSON, in layers. jsonResponse builds the
 * body and hands it to request, which serialises it for requestData, which checks the call and
 * sends it. The reply climbs back through one map step per layer, first as bytes, then as an
 * object, then as the answer parsed out of that object, and an error passes through those steps
 * unchanged. Calls refused before sending return a future that is already fulfilled, so callers
 * handle a single kind of result.
 */
#include "Velmora/intelligence/ModelClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velmora {

namespace {

template <class T>
Pending<ModelResult<T>> finishedWith(ModelResult<T> value) {
  Promise<ModelResult<T>> promise;
  Pending<ModelResult<T>> future = promise.pending();
  promise.fulfil(std::move(value));
  return future;
}

// An empty reply, broken JSON and valid JSON with an array at its top level all end in the same
// sentence.
ModelResult<QJsonObject> jsonObjectFrom(const QByteArray& bytes) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject())
    return std::unexpected(ModelError::message(modelTexts::unreadable()));
  return document.object();
}

} // namespace

// The order runs from special to general: 204 gives nothing, 403 the key sentence, 429 the usage
// limit, and whatever is left, such as 302 or 500, is named by its number.
std::optional<ModelError> ModelClient::statusError(std::optional<int> status) {
  if (!status) return ModelError::message(modelTexts::unavailable());
  if (*status >= 200 && *status <= 299) return std::nullopt;
  if (*status == 401 || *status == 403) return ModelError::message(modelTexts::keyRejected());
  if (*status == 429) return ModelError::message(modelTexts::usageLimit());
  return ModelError::message(modelTexts::serviceUnavailable(*status));
}

ModelError ModelClient::transportError(TransportFailure failure) {
  switch (failure) {
  case TransportFailure::cancelled: return ModelError::cancelled();
  case TransportFailure::unreachable: return ModelError::message(modelTexts::unreachable());
  }
  // The switch has no default, so a compiler can warn when an enumerator is added; this return
  // covers a value outside the enumeration.
  return ModelError::message(modelTexts::unreachable());
}

bool ModelClient::isHeaderSafe(const QString& key) {
  // Line feed, carriage return, tab and NUL are all in the control category. The two Unicode
  // separators have categories of their own, so they are compared by value.
  for (const QChar c : key)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      return false;
  return true;
}

Pending<ModelResult<QByteArray>> ModelClient::requestData(const QString& path, const QByteArray& body,
                                                          const QString& key, const CancelToken& token) const {
  // Cancellation is tested before the key and the address, so a superseded call never reports a
  // sentence about either.
  if (token.isCancelled()) return finishedWith<QByteArray>(std::unexpected(ModelError::cancelled()));
  // Neither a key that could forge headers nor an address that would carry
  // it in the clear is ever sent.
  if (!isHeaderSafe(key))
    return finishedWith<QByteArray>(std::unexpected(ModelError::message(modelTexts::keyRejected())));
  if (!endpoint_.isAllowed())
    return finishedWith<QByteArray>(std::unexpected(ModelError::message(modelTexts::unreachable())));

  ModelHttpRequest httpRequest;
  httpRequest.url = endpoint_.address(path);
  httpRequest.authorization = QByteArrayLiteral("Bearer ") + key.toUtf8();
  httpRequest.body = body;
  httpRequest.timeout = endpoint_.timeout;
  // The token is captured by value because this step can run after requestData has returned.
  return transport_.send(httpRequest, token).map([token](const TransportResult& result) -> ModelResult<QByteArray> {
    // A caller that cancelled sees its cancellation, whatever came back.
    if (token.isCancelled()) return std::unexpected(ModelError::cancelled());
    if (!result) return std::unexpected(transportError(result.error()));
    // The body of a reply outside 2xx is dropped here; only its status shapes the error.
    if (auto failure = statusError(result->status)) return std::unexpected(*failure);
    return result->body;
  });
}

Pending<ModelResult<QJsonObject>> ModelClient::request(const QString& path, const QJsonObject& body, const QString& key,
                                                       const CancelToken& token) const {
  const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  return requestData(path, bytes, key, token).map([](const ModelResult<QByteArray>& reply) -> ModelResult<QJsonObject> {
    if (!reply) return std::unexpected(reply.error());
    return jsonObjectFrom(*reply);
  });
}

QJsonObject ModelClient::structuredOutputBody(const QString& model, const QString& instructions, const QString& input,
                                              const QJsonObject& schema) {
  // The schema ends up under text, then format, then schema in the finished body.
  QJsonObject format{{QStringLiteral("type"), QStringLiteral("json_schema")},
                     {QStringLiteral("name"), QStringLiteral("result")},
                     {QStringLiteral("strict"), true},
                     {QStringLiteral("schema"), schema}};
  return QJsonObject{{QStringLiteral("model"), model},
                     {QStringLiteral("instructions"), instructions},
                     {QStringLiteral("input"), input},
                     {QStringLiteral("store"), false},
                     {QStringLiteral("reasoning"), QJsonObject{{QStringLiteral("effort"), QStringLiteral("none")}}},
                     {QStringLiteral("text"), QJsonObject{{QStringLiteral("format"), format}}}};
}

ModelResult<QJsonObject> ModelClient::structuredAnswer(const QJsonObject& reply) {
  // Pieces are joined before parsing because an object may be split between them: {"a": followed
  // by 1} parses only as a whole. Items without a content array and entries without a string text
  // are skipped, and if nothing was joined the empty text fails as unreadable.
  QString joined;
  const QJsonValue output = reply.value(QStringLiteral("output"));
  if (output.isArray()) {
    for (const QJsonValue& item : output.toArray()) {
      const QJsonValue content = item.toObject().value(QStringLiteral("content"));
      if (!content.isArray()) continue;
      for (const QJsonValue& entry : content.toArray()) {
        const QJsonValue text = entry.toObject().value(QStringLiteral("text"));
        if (text.isString()) joined += text.toString();
      }
    }
  }
  return jsonObjectFrom(joined.toUtf8());
}

Pending<ModelResult<QJsonObject>> ModelClient::jsonResponse(const QString& model, const QString& instructions,
                                                            const QString& input, const QJsonObject& schema,
                                                            const QString& key, const CancelToken& token) const {
  // JSON is parsed twice on the way back: the service's reply in request, then the text inside it
  // in structuredAnswer. Either failure gives the unreadable sentence.
  return request(QStringLiteral("responses"), structuredOutputBody(model, instructions, input, schema), key, token)
      .map([](const ModelResult<QJsonObject>& reply) -> ModelResult<QJsonObject> {
        if (!reply) return std::unexpected(reply.error());
        return structuredAnswer(*reply);
      });
}

} // namespace velmora

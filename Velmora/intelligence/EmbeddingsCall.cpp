/*
 * Builds the JSON request for a batch of texts and turns the reply into vectors that line up with
 * those texts. fetch() sends the body through the client and maps the raw bytes through decode().
 * That works in two stages: decodeRows() checks the JSON's shape, then decode() sorts the rows and
 * checks them as a set. A reply is accepted whole or refused whole, so callers never get a partial
 * batch.
 */
#include "Velmora/intelligence/EmbeddingsCall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora::embeddings {

namespace {

struct EmbeddingRow {
  qint64 index = 0;
  EmbeddingVector embedding;
};

// Accepts 3.0 and refuses 3.5. The bound lies just under 2^53 (about 9.007e15), where doubles
// still hold each integer exactly and the cast cannot overflow.
std::optional<qint64> exactInteger(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15) return std::nullopt;
  return static_cast<qint64>(number);
}

// The decoding step: every key required and of its type.
std::optional<std::vector<EmbeddingRow>> decodeRows(const QByteArray& reply) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonValue data = document.object().value(QStringLiteral("data"));
  if (!data.isArray()) return std::nullopt;
  std::vector<EmbeddingRow> rows;
  const QJsonArray array = data.toArray();
  rows.reserve(static_cast<size_t>(array.size()));
  // One malformed row rejects the whole reply.
  for (const QJsonValue& rowValue : array) {
    if (!rowValue.isObject()) return std::nullopt;
    const QJsonObject row = rowValue.toObject();
    const auto index = exactInteger(row.value(QStringLiteral("index")));
    const QJsonValue embedding = row.value(QStringLiteral("embedding"));
    if (!index || !embedding.isArray()) return std::nullopt;
    EmbeddingRow decoded;
    decoded.index = *index;
    const QJsonArray values = embedding.toArray();
    decoded.embedding.reserve(static_cast<size_t>(values.size()));
    for (const QJsonValue& value : values) {
      if (!value.isDouble()) return std::nullopt;
      decoded.embedding.push_back(value.toDouble());
    }
    rows.push_back(std::move(decoded));
  }
  return rows;
}

} // namespace

QByteArray requestBody(const QStringList& texts, const QString& model) {
  const QJsonObject body{{QStringLiteral("model"), model},
                         {QStringLiteral("input"), QJsonArray::fromStringList(texts)},
                         {QStringLiteral("encoding_format"), QStringLiteral("float")}};
  return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A reply of the wrong shape is reported as unreadable; one that is well formed but has missing,
// surplus or unusable vectors is reported as incomplete.
ModelResult<std::vector<EmbeddingVector>> decode(const QByteArray& reply, qsizetype expected) {
  auto rows = decodeRows(reply);
  if (!rows) return std::unexpected(ModelError::message(modelTexts::searchUnreadable()));
  // Rows may arrive in any order. Once sorted, each index must equal its position, which catches
  // gaps and duplicates alike: 0, 0, 2 fails at position 1.
  std::stable_sort(rows->begin(), rows->end(),
                   [](const EmbeddingRow& a, const EmbeddingRow& b) { return a.index < b.index; });
  const auto incomplete = std::unexpected(ModelError::message(modelTexts::searchIncomplete()));
  // An empty reply is refused even when `expected` is 0. The first vector must have values because
  // its length becomes the measure for the rest.
  if (static_cast<qsizetype>(rows->size()) != expected || rows->empty() || rows->front().embedding.empty())
    return incomplete;
  const size_t dimension = rows->front().embedding.size();
  std::vector<EmbeddingVector> vectors;
  vectors.reserve(rows->size());
  for (size_t i = 0; i < rows->size(); ++i) {
    EmbeddingRow& row = (*rows)[i];
    if (row.index != static_cast<qint64>(i) || row.embedding.size() != dimension) return incomplete;
    if (!std::all_of(row.embedding.begin(), row.embedding.end(), [](double v) { return std::isfinite(v); }))
      return incomplete;
    vectors.push_back(std::move(row.embedding));
  }
  return vectors;
}

Pending<ModelResult<std::vector<EmbeddingVector>>> fetch(const ModelClient& client, const QStringList& texts,
                                                         const QString& key, const QString& model,
                                                         const CancelToken& token) {
  // Taken now and captured by value, because `texts` is a reference that may be gone when the
  // reply arrives.
  const qsizetype expected = texts.size();
  return client.requestData(QStringLiteral("embeddings"), requestBody(texts, model), key, token)
      .map([expected, token](const ModelResult<QByteArray>& reply) -> ModelResult<std::vector<EmbeddingVector>> {
        if (!reply) return std::unexpected(reply.error());
        // Cancelling can come after the reply has arrived; the result is then dropped without
        // being decoded.
        if (token.isCancelled()) return std::unexpected(ModelError::cancelled());
        return decode(*reply, expected);
      });
}

} // namespace velmora::embeddings

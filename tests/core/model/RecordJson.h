#pragma once
// Small helpers for the JSON tests of records.

#include "core/foundation/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace velmora::testing {

// The keys of the JSON object a value encodes to, sorted.
template <class T>
QStringList encodedKeys(const T& value) {
  const auto json = encodeJson(value);
  if (!json) return {QStringLiteral("<encoding failed>")};
  QStringList keys = QJsonDocument::fromJson(*json).object().keys();
  keys.sort();
  return keys;
}

// Encodes and decodes again.
template <class T>
std::expected<T, JsonError> roundTrip(const T& value) {
  const auto json = encodeJson(value);
  if (!json) return std::unexpected(json.error());
  return decodeJson<T>(*json);
}

} // namespace velmora::testing

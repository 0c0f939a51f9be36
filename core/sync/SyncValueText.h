#pragma once
// The value text of a synced record: the record's JSON as our writer gives it
// (compact, keys of every object sorted, shortest round-trip numbers, dates
// as seconds since 2001), with every "/" written "\/". The same record always
// gives the same bytes, which is what lets the replica write a new version
// only for keys whose text changed. A non-finite number is an error.
//
// A projection of the library is a SyncTexts map: sync key to value text.
//
// SyncValueTextWriter encodes many records one after another through one
// writer, for the projection; encode() is the single-record form.

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonError.h"
#include "core/foundation/PersistentMap.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>

namespace velmora {

using SyncTexts = PersistentMap<QString, QString>;

// Receivers refuse a longer value, counted in UTF-8 bytes.
inline constexpr qsizetype kMaxSyncValueBytes = 2'000'000;

namespace SyncProjection {

// Compact JSON never holds "/" outside strings, and no UTF-8 sequence holds
// its byte, so escaping every one escapes exactly those inside strings.
QByteArray escapeSlashes(QByteArray json);

template <class T>
std::expected<QString, JsonError> encode(const T& record) {
  auto json = encodeJson(record);
  if (!json) return std::unexpected(json.error());
  return QString::fromUtf8(escapeSlashes(std::move(*json)));
}

template <class T>
std::expected<T, JsonError> decode(QStringView text) {
  return decodeJson<T>(text.toUtf8());
}

} // namespace SyncProjection

class SyncValueTextWriter {
public:
  // The value text's UTF-8 bytes, or nothing after an error (kept in error()).
  // Once failed, the writer writes nothing more.
  template <class T>
  std::optional<QByteArray> utf8(const T& record) {
    if (error_) return std::nullopt;
    JsonCoding<T>::write(writer_, record);
    if (writer_.failed()) {
      error_ = *writer_.error();
      return std::nullopt;
    }
    return SyncProjection::escapeSlashes(writer_.take());
  }

  const std::optional<JsonError>& error() const { return error_; }

private:
  JsonWriter writer_;
  std::optional<JsonError> error_;
};

} // namespace velmora

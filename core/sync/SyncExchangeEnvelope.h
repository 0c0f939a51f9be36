#pragma once
// The body of an exchange with the service, both ways: rows and a cursor
// ("v1/rows/exchange" adds "more" to its reply when further rows wait;
// "v1/activity/exchange" never does). "records" and "cursor" are required.

#include "core/foundation/JsonCodingFwd.h"
#include "core/sync/SyncRow.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace velmora {

struct SyncExchangeEnvelope {
  std::vector<SyncRow> records;
  QString cursor;
  std::optional<bool> more;

  QByteArray encoded() const;
  static std::optional<SyncExchangeEnvelope> decoded(const QByteArray& json);

  friend bool operator==(const SyncExchangeEnvelope&, const SyncExchangeEnvelope&) = default;
};

template <>
struct JsonCoding<SyncExchangeEnvelope> {
  static SyncExchangeEnvelope read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncExchangeEnvelope& envelope);
};

} // namespace velmora

/*
 * Turns a saved connection into JSON bytes and back; encoded and decoded reach the read and write
 * here through the JSON coding helpers.
 */
#include "Velmora/sync/SyncCredential.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"

namespace velmora {

SyncCredential JsonCoding<SyncCredential>::read(const JsonValue& v) {
  // Filled by position: the first four fields share one type, so reordering them in the struct
  // would swap values without a compile error.
  return {v.required<QString>("server"), v.required<QString>("accountID"), v.required<QString>("deviceID"),
          v.required<QString>("token"), v.optional<QString>("email")};
}

void JsonCoding<SyncCredential>::write(JsonWriter& w, const SyncCredential& credential) {
  w.beginObject();
  w.field("accountID", credential.accountID);
  w.field("deviceID", credential.deviceID);
  w.optionalField("email", credential.email);
  w.field("server", credential.server);
  w.field("token", credential.token);
  w.endObject();
}

QByteArray SyncCredential::encoded() const {
  // A failed encoding comes back as empty bytes, not as an error.
  return encodeJson(*this).value_or(QByteArray());
}

std::expected<SyncCredential, JsonError> SyncCredential::decoded(const QByteArray& json) {
  return decodeJson<SyncCredential>(json);
}

} // namespace velmora

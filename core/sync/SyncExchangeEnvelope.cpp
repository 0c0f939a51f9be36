/*
 * Maps the exchange body to and from JSON, with encoded() and decoded() reducing coding errors to
 * an empty result.
 */
#include "core/sync/SyncExchangeEnvelope.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"

namespace velmora {

SyncExchangeEnvelope JsonCoding<SyncExchangeEnvelope>::read(const JsonValue& v) {
  // An absent "more" stays empty rather than becoming false, so writing the envelope again leaves
  // it out.
  return {v.required<std::vector<SyncRow>>("records"), v.required<QString>("cursor"), v.optional<bool>("more")};
}

void JsonCoding<SyncExchangeEnvelope>::write(JsonWriter& w, const SyncExchangeEnvelope& envelope) {
  w.beginObject();
  w.field("cursor", envelope.cursor);
  w.optionalField("more", envelope.more);
  w.field("records", envelope.records);
  w.endObject();
}

QByteArray SyncExchangeEnvelope::encoded() const {
  // An empty array means encoding failed, since even an envelope without rows encodes as an
  // object.
  return encodeJson(*this).value_or(QByteArray());
}

std::optional<SyncExchangeEnvelope> SyncExchangeEnvelope::decoded(const QByteArray& json) {
  auto envelope = decodeJson<SyncExchangeEnvelope>(json);
  if (!envelope) return std::nullopt;
  return std::move(*envelope);
}

} // namespace velmora

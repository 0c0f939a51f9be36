#include "core/model/Card.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

Card JsonCoding<Card>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<ContentRef>("ref"),
          r.required<double>("x"),
          r.required<double>("y"),
          r.required<bool>("kept"),
          r.required<bool>("suggested"),
          r.optional<QString>("reason"),
          r.optional<SuggestionEvidence>("evidence"),
          r.optional<bool>("manuallyPlaced")};
}

void JsonCoding<Card>::write(JsonWriter& w, const Card& card) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("evidence", card.evidence);
  // Kept for readers that expect the key; it is never read back.
  w.field("expanded", false);
  w.field("kept", card.kept);
  w.optionalField("manuallyPlaced", card.manuallyPlaced);
  w.optionalField("reason", card.reason);
  w.field("ref", card.ref);
  w.field("suggested", card.suggested);
  w.field("x", card.x);
  w.field("y", card.y);
  w.endObject();
}

} // namespace velmora

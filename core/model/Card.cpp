#include "core/model/Card.h"

namespace velmora {

Card JsonCoding<Card>::read(const JsonValue& v) {
  return {v.required<ContentRef>("ref"),
          v.required<double>("x"),
          v.required<double>("y"),
          v.required<bool>("kept"),
          v.required<bool>("suggested"),
          v.optional<QString>("reason"),
          v.optional<SuggestionEvidence>("evidence"),
          v.optional<bool>("manuallyPlaced")};
}

void JsonCoding<Card>::write(JsonWriter& w, const Card& card) {
  w.beginObject();
  w.field("ref", card.ref);
  w.field("x", card.x);
  w.field("y", card.y);
  w.field("kept", card.kept);
  w.field("suggested", card.suggested);
  w.optionalField("reason", card.reason);
  w.optionalField("evidence", card.evidence);
  w.optionalField("manuallyPlaced", card.manuallyPlaced);
  // Kept for readers that expect the key; it is never read back.
  w.field("expanded", false);
  w.endObject();
}

} // namespace velmora

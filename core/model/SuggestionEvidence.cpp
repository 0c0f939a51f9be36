/*
 * Reads and writes a suggestion's evidence as a JSON object of four required strings.
 */
#include "core/model/SuggestionEvidence.h"

#include "core/foundation/JsonCoding.h"

namespace velmora {

SuggestionEvidence JsonCoding<SuggestionEvidence>::read(const JsonValue& v) {
  // Matched to the fields by position; all four are strings, so a swapped pair would still
  // compile.
  return {v.required<QString>("blockID"), v.required<QString>("quote"), v.required<QString>("sourceFingerprint"),
          v.required<QString>("contextFingerprint")};
}

void JsonCoding<SuggestionEvidence>::write(JsonWriter& w, const SuggestionEvidence& evidence) {
  w.beginObject();
  w.field("blockID", evidence.blockID);
  w.field("quote", evidence.quote);
  w.field("sourceFingerprint", evidence.sourceFingerprint);
  w.field("contextFingerprint", evidence.contextFingerprint);
  w.endObject();
}

} // namespace velmora

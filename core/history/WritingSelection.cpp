/*
 * Codes an editor's text selection as a JSON object and reads it back.
 */
#include "core/history/WritingSelection.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

WritingSelection JsonCoding<WritingSelection>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // The values follow the struct's declaration order, not the key order used by write; exchanging
  // the two strings or the two offsets would still compile and silently turn the selection's ends
  // around.
  return {r.required<ContentRef>("ref"), r.required<QString>("first"),    r.required<std::int64_t>("start"),
          r.required<QString>("last"),   r.required<std::int64_t>("end"), r.optional<std::vector<QString>>("blocks")};
}

void JsonCoding<WritingSelection>::write(JsonWriter& w, const WritingSelection& selection) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("blocks", selection.blocks);
  w.field("end", selection.end);
  w.field("first", selection.first);
  w.field("last", selection.last);
  w.field("ref", selection.ref);
  w.field("start", selection.start);
  w.endObject();
}

} // namespace velmora

#include "core/history/WritingSelection.h"

namespace velmora {

WritingSelection JsonCoding<WritingSelection>::read(const JsonValue& v) {
  return {v.required<ContentRef>("ref"),        v.required<QString>("first"), v.required<std::int64_t>("start"),
          v.required<QString>("last"),          v.required<std::int64_t>("end"),
          v.optional<std::vector<QString>>("blocks")};
}

void JsonCoding<WritingSelection>::write(JsonWriter& w, const WritingSelection& selection) {
  w.beginObject();
  w.field("ref", selection.ref);
  w.field("first", selection.first);
  w.field("start", selection.start);
  w.field("last", selection.last);
  w.field("end", selection.end);
  w.optionalField("blocks", selection.blocks);
  w.endObject();
}

} // namespace velmora

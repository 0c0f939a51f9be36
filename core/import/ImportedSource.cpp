/*
 * Converts an ImportedSource to and from a JSON object; read() and write() must agree on the keys
 * and on which fields may be absent.
 */
#include "core/import/ImportedSource.h"

#include "core/foundation/JsonCoding.h"

namespace velmora {

ImportedSource JsonCoding<ImportedSource>::read(const JsonValue& v) {
  // The values are matched to the struct's members by position, so this order must follow the
  // declaration: two swapped strings would still compile.
  return {v.required<QString>("provider"),     v.required<QString>("pageID"),      v.optional<QString>("originalURL"),
          v.required<QString>("originalPath"), v.required<QString>("fingerprint"), v.required<QString>("batchID"),
          v.optional<int>("conversionVersion")};
}

void JsonCoding<ImportedSource>::write(JsonWriter& w, const ImportedSource& s) {
  w.beginObject();
  w.field("provider", s.provider);
  w.field("pageID", s.pageID);
  w.optionalField("originalURL", s.originalURL);
  w.field("originalPath", s.originalPath);
  w.field("fingerprint", s.fingerprint);
  w.field("batchID", s.batchID);
  w.optionalField("conversionVersion", s.conversionVersion);
  w.endObject();
}

} // namespace velmora

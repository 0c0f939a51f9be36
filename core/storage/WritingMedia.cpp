#include "core/storage/WritingMedia.h"

namespace velmora {

WritingMedia JsonCoding<WritingMedia>::read(const JsonValue& v) {
  return {v.optional<QString>("assetID"), v.optional<QString>("remoteURL"), v.required<QString>("name"),
          v.required<QString>("mimeType"), v.optional<std::int64_t>("byteCount"), v.optional<int>("width"),
          v.optional<int>("height")};
}

void JsonCoding<WritingMedia>::write(JsonWriter& w, const WritingMedia& m) {
  w.beginObject();
  w.optionalField("assetID", m.assetID);
  w.optionalField("remoteURL", m.remoteURL);
  w.field("name", m.name);
  w.field("mimeType", m.mimeType);
  w.optionalField("byteCount", m.byteCount);
  w.optionalField("width", m.width);
  w.optionalField("height", m.height);
  w.endObject();
}

} // namespace velmora

#include "core/storage/LibraryDatabaseSchema.h"

namespace velmora {

LibraryDatabaseHeader JsonCoding<LibraryDatabaseHeader>::read(const JsonValue& v) {
  return {v.required<std::int64_t>("format"), v.required<std::int64_t>("collectionVersion"),
          v.required<bool>("hasLocations")};
}

void JsonCoding<LibraryDatabaseHeader>::write(JsonWriter& w, const LibraryDatabaseHeader& header) {
  w.beginObject();
  w.field("format", header.format);
  w.field("collectionVersion", header.collectionVersion);
  w.field("hasLocations", header.hasLocations);
  w.endObject();
}

LibraryDatabaseSyncHeader JsonCoding<LibraryDatabaseSyncHeader>::read(const JsonValue& v) {
  return {v.required<SyncBinding>("binding"), v.required<QString>("peerID"), v.required<std::int64_t>("counter")};
}

void JsonCoding<LibraryDatabaseSyncHeader>::write(JsonWriter& w, const LibraryDatabaseSyncHeader& header) {
  w.beginObject();
  w.field("binding", header.binding);
  w.field("peerID", header.peerID);
  w.field("counter", header.counter);
  w.endObject();
}

} // namespace velmora

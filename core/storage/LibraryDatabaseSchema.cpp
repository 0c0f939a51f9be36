/*
 * Converts the two header records of a library database between structs and JSON objects. Each
 * reader looks up the very key names its writer emits, so the two must change together.
 */
#include "core/storage/LibraryDatabaseSchema.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

LibraryDatabaseHeader JsonCoding<LibraryDatabaseHeader>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // Values fill the struct by position, not by key: swapping the two integers would still compile.
  // Neither is checked here against the accepted formats or versions.
  return {r.required<std::int64_t>("format"), r.required<std::int64_t>("collectionVersion"),
          r.required<bool>("hasLocations")};
}

void JsonCoding<LibraryDatabaseHeader>::write(JsonWriter& w, const LibraryDatabaseHeader& header) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("collectionVersion", header.collectionVersion);
  w.field("format", header.format);
  w.field("hasLocations", header.hasLocations);
  w.endObject();
}

LibraryDatabaseSyncHeader JsonCoding<LibraryDatabaseSyncHeader>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // Follows the struct's member order, which differs from the key order used when writing.
  return {r.required<SyncBinding>("binding"), r.required<QString>("peerID"), r.required<std::int64_t>("counter")};
}

void JsonCoding<LibraryDatabaseSyncHeader>::write(JsonWriter& w, const LibraryDatabaseSyncHeader& header) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("binding", header.binding);
  w.field("counter", header.counter);
  w.field("peerID", header.peerID);
  w.endObject();
}

} // namespace velmora

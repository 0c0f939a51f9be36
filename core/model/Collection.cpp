/*
 * Converts the whole library and its location entries to and from JSON. Reading fills the maps
 * first and then derives the connection look-up from them; writing emits only the stored fields,
 * in key order.
 */
#include "core/model/Collection.h"

#include "core/foundation/JsonRecord.h"
#include "core/foundation/PersistentMapJson.h"

namespace velmora {

Collection JsonCoding<Collection>::read(const JsonValue& v) {
  const JsonRecord r(v);
  Collection library;
  library.version = r.required<std::int64_t>("version");
  library.thoughts = r.required<Collection::Thoughts>("thoughts");
  library.blocks = r.required<Collection::Blocks>("blocks");
  library.connections = r.required<Collection::Connections>("connections");
  library.workspaces = r.required<Collection::Workspaces>("workspaces");
  library.trashBlocks = r.required<Collection::TrashDates>("trashBlocks");
  // This replaces the member's default, an empty index, so a document without the key gives an
  // absent index rather than an empty one.
  library.blockLocations = r.optional<Collection::Locations>("blockLocations");
  // Must follow the assignment of the connections, since the look-up is derived from them and has
  // no key of its own.
  library.endpoints.follow(library.connections);
  return library;
}

// The endpoints and listedBlocksCheck are not written; after a read the first is rebuilt and the
// second has its default value.
void JsonCoding<Collection>::write(JsonWriter& w, const Collection& library) {
  w.beginOrderedObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("blockLocations", library.blockLocations);
  w.field("blocks", library.blocks);
  w.field("connections", library.connections);
  w.field("thoughts", library.thoughts);
  w.field("trashBlocks", library.trashBlocks);
  w.field("version", library.version);
  w.field("workspaces", library.workspaces);
  w.endObject();
}

BlockLocation JsonCoding<BlockLocation>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("thoughtID"), r.required<std::int64_t>("index")};
}

void JsonCoding<BlockLocation>::write(JsonWriter& w, const BlockLocation& location) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("index", location.index);
  w.field("thoughtID", location.thoughtID);
  w.endObject();
}

} // namespace velmora

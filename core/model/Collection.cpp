#include "core/model/Collection.h"

#include "core/foundation/PersistentMapJson.h"

namespace velmora {

Collection JsonCoding<Collection>::read(const JsonValue& v) {
  Collection library;
  library.version = v.required<std::int64_t>("version");
  library.thoughts = v.required<Collection::Thoughts>("thoughts");
  library.blocks = v.required<Collection::Blocks>("blocks");
  library.connections = v.required<Collection::Connections>("connections");
  library.workspaces = v.required<Collection::Workspaces>("workspaces");
  library.trashBlocks = v.required<Collection::TrashDates>("trashBlocks");
  library.blockLocations = v.optional<Collection::Locations>("blockLocations");
  return library;
}

void JsonCoding<Collection>::write(JsonWriter& w, const Collection& library) {
  w.beginObject();
  w.field("version", library.version);
  w.field("thoughts", library.thoughts);
  w.field("blocks", library.blocks);
  w.field("connections", library.connections);
  w.field("workspaces", library.workspaces);
  w.field("trashBlocks", library.trashBlocks);
  w.optionalField("blockLocations", library.blockLocations);
  w.endObject();
}

BlockLocation JsonCoding<BlockLocation>::read(const JsonValue& v) {
  return {v.required<QString>("thoughtID"), v.required<std::int64_t>("index")};
}

void JsonCoding<BlockLocation>::write(JsonWriter& w, const BlockLocation& location) {
  w.beginObject();
  w.field("thoughtID", location.thoughtID);
  w.field("index", location.index);
  w.endObject();
}

} // namespace velmora

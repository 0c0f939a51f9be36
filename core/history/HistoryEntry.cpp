#include "core/history/HistoryEntry.h"

namespace velmora {

HistoryEntry JsonCoding<HistoryEntry>::read(const JsonValue& v) {
  HistoryEntry entry;
  entry.activityOperationID = v.optional<QString>("activityOperationID");
  entry.label = v.required<QString>("label");
  entry.coalescingKey = v.optional<QString>("coalescingKey");
  entry.time = v.required<Timestamp>("time");
  entry.traversedAt = v.optional<Timestamp>("traversedAt");
  entry.sessionBefore = v.optional<AppSession>("sessionBefore");
  entry.sessionAfter = v.optional<AppSession>("sessionAfter");
  entry.writingSelectionBefore = v.optional<WritingSelection>("writingSelectionBefore");
  entry.writingSelectionAfter = v.optional<WritingSelection>("writingSelectionAfter");
  entry.thoughts = v.required<std::vector<ObjectChange<Thought>>>("thoughts");
  entry.blocks = v.required<std::vector<ObjectChange<Block>>>("blocks");
  entry.connections = v.required<std::vector<ObjectChange<Connection>>>("connections");
  entry.workspaces = v.required<std::vector<ObjectChange<Workspace>>>("workspaces");
  entry.trashBlocks = v.required<std::vector<ObjectChange<Timestamp>>>("trashBlocks");
  entry.blockLocations = v.optional<std::vector<ObjectChange<BlockLocation>>>("blockLocations");
  return entry;
}

void JsonCoding<HistoryEntry>::write(JsonWriter& w, const HistoryEntry& entry) {
  w.beginObject();
  w.optionalField("activityOperationID", entry.activityOperationID);
  w.field("label", entry.label);
  w.optionalField("coalescingKey", entry.coalescingKey);
  w.field("time", entry.time);
  w.optionalField("traversedAt", entry.traversedAt);
  w.optionalField("sessionBefore", entry.sessionBefore);
  w.optionalField("sessionAfter", entry.sessionAfter);
  w.optionalField("writingSelectionBefore", entry.writingSelectionBefore);
  w.optionalField("writingSelectionAfter", entry.writingSelectionAfter);
  w.field("thoughts", entry.thoughts);
  w.field("blocks", entry.blocks);
  w.field("connections", entry.connections);
  w.field("workspaces", entry.workspaces);
  w.field("trashBlocks", entry.trashBlocks);
  w.optionalField("blockLocations", entry.blockLocations);
  w.endObject();
}

} // namespace velmora

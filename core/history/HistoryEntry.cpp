/*
 * Reads and writes a history entry as a JSON object, field by field under matching names. Both
 * functions have to change together: a field that one of them lacks is lost on the way through a
 * saved history.
 */
#include "core/history/HistoryEntry.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonRecord.h"
#include "core/history/ObjectChangeJson.h"

namespace velmora {

HistoryEntry JsonCoding<HistoryEntry>::read(const JsonValue& v) {
  const JsonRecord r(v);
  HistoryEntry entry;
  entry.activityOperationID = r.optional<QString>("activityOperationID");
  entry.label = r.required<QString>("label");
  entry.coalescingKey = r.optional<QString>("coalescingKey");
  entry.time = r.required<Timestamp>("time");
  entry.traversedAt = r.optional<Timestamp>("traversedAt");
  entry.sessionBefore = r.optional<AppSession>("sessionBefore");
  entry.sessionAfter = r.optional<AppSession>("sessionAfter");
  entry.writingSelectionBefore = r.optional<WritingSelection>("writingSelectionBefore");
  entry.writingSelectionAfter = r.optional<WritingSelection>("writingSelectionAfter");
  // These five lists must be there, so the writer puts them out even when they are empty.
  entry.thoughts = r.required<std::vector<ObjectChange<Thought>>>("thoughts");
  entry.blocks = r.required<std::vector<ObjectChange<Block>>>("blocks");
  entry.connections = r.required<std::vector<ObjectChange<Connection>>>("connections");
  entry.workspaces = r.required<std::vector<ObjectChange<Workspace>>>("workspaces");
  entry.trashBlocks = r.required<std::vector<ObjectChange<Timestamp>>>("trashBlocks");
  // Absent stays absent here, which applying and merging an entry treat as no location changes.
  entry.blockLocations = r.optional<std::vector<ObjectChange<BlockLocation>>>("blockLocations");
  // Cells have no absent state in memory: an entry saved without the key reads as one with no cell
  // changes.
  entry.cells = r.optional<std::vector<CellChange>>("cells").value_or(std::vector<CellChange>());
  return entry;
}

// A new field goes at its alphabetical place, not at the end.
void JsonCoding<HistoryEntry>::write(JsonWriter& w, const HistoryEntry& entry) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("activityOperationID", entry.activityOperationID);
  w.optionalField("blockLocations", entry.blockLocations);
  w.field("blocks", entry.blocks);
  // Left out when empty, which the reader takes back as an empty list, so the round trip loses
  // nothing.
  if (!entry.cells.empty()) w.field("cells", entry.cells);
  w.optionalField("coalescingKey", entry.coalescingKey);
  w.field("connections", entry.connections);
  w.field("label", entry.label);
  w.optionalField("sessionAfter", entry.sessionAfter);
  w.optionalField("sessionBefore", entry.sessionBefore);
  w.field("thoughts", entry.thoughts);
  w.field("time", entry.time);
  w.field("trashBlocks", entry.trashBlocks);
  w.optionalField("traversedAt", entry.traversedAt);
  w.field("workspaces", entry.workspaces);
  w.optionalField("writingSelectionAfter", entry.writingSelectionAfter);
  w.optionalField("writingSelectionBefore", entry.writingSelectionBefore);
  w.endObject();
}

} // namespace velmora

/*
 * Gives four small sync records their JSON form. Each read() takes its fields by name through a
 * JsonRecord, and each write() emits them in key order, which can differ from the order in the
 * struct.
 */
#include "core/sync/SyncValueRecords.h"

#include "core/foundation/JsonRecord.h"

namespace velmora {

SyncPlacement JsonCoding<SyncPlacement>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // The braces fill the struct by position, not by name, so this list must follow the member
  // order: thoughtID, then position. The other read() methods depend on their structs in the same
  // way.
  return {r.required<QString>("thoughtID"), r.required<SyncPosition>("position")};
}

void JsonCoding<SyncPlacement>::write(JsonWriter& w, const SyncPlacement& placement) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("position", placement.position);
  w.field("thoughtID", placement.thoughtID);
  w.endObject();
}

SyncTask JsonCoding<SyncTask>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("id"), r.required<bool>("checked"), r.optional<TaskPlanning>("planning")};
}

void JsonCoding<SyncTask>::write(JsonWriter& w, const SyncTask& task) {
  w.beginObject();
  // Key order again: a field added later belongs at its alphabetical place.
  w.field("checked", task.checked);
  w.field("id", task.id);
  w.optionalField("planning", task.planning);
  w.endObject();
}

SyncCard JsonCoding<SyncCard>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("workspaceID"), r.required<Card>("card")};
}

void JsonCoding<SyncCard>::write(JsonWriter& w, const SyncCard& card) {
  w.beginObject();
  w.field("card", card.card);
  w.field("workspaceID", card.workspaceID);
  w.endObject();
}

SyncMembership JsonCoding<SyncMembership>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("workspaceID"), r.required<ContentRef>("ref")};
}

void JsonCoding<SyncMembership>::write(JsonWriter& w, const SyncMembership& membership) {
  w.beginObject();
  // The key's kind is not written, so excluded and declined references produce the same text.
  w.field("ref", membership.ref);
  w.field("workspaceID", membership.workspaceID);
  w.endObject();
}

} // namespace velmora

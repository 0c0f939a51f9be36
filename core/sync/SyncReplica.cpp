/*
 * Reads and writes the replica and its binding as JSON objects. Each write mirrors its read, so a
 * field renamed or added on one side must be matched on the other for a stored replica to load
 * complete.
 */
#include "core/sync/SyncReplica.h"

#include "core/foundation/PersistentMapJson.h"

namespace velmora {

SyncBinding JsonCoding<SyncBinding>::read(const JsonValue& v) {
  // Both members are QStrings filled by position, so swapping these reads would still compile.
  return {v.required<QString>("server"), v.required<QString>("accountID")};
}

void JsonCoding<SyncBinding>::write(JsonWriter& w, const SyncBinding& binding) {
  w.beginObject();
  w.field("server", binding.server);
  w.field("accountID", binding.accountID);
  w.endObject();
}

SyncReplica JsonCoding<SyncReplica>::read(const JsonValue& v) {
  // Members are assigned one by one: a new one not read here would silently keep its default after
  // loading.
  SyncReplica replica;
  replica.binding = v.required<SyncBinding>("binding");
  replica.peerID = v.required<QString>("peerID");
  replica.counter = v.required<std::int64_t>("counter");
  replica.records = v.required<SyncReplica::Registers>("records");
  replica.preferredVersions = v.required<SyncReplica::Texts>("preferredVersions");
  replica.pending = v.required<SyncKeySet>("pending");
  replica.baseline = v.required<SyncReplica::Texts>("baseline");
  return replica;
}

void JsonCoding<SyncReplica>::write(JsonWriter& w, const SyncReplica& replica) {
  w.beginObject();
  w.field("binding", replica.binding);
  w.field("peerID", replica.peerID);
  w.field("counter", replica.counter);
  w.field("records", replica.records);
  w.field("preferredVersions", replica.preferredVersions);
  w.field("pending", replica.pending);
  w.field("baseline", replica.baseline);
  w.endObject();
}

} // namespace velmora

#pragma once
// One library's copy of the synced state: where it syncs (the binding), the
// peer id this installation writes under with the counter of its writes, one
// register per key, the version chosen per key, the keys written locally and
// not yet uploaded, and the baseline (the value text of each key as the
// library last stood). Receiving, writing, capturing and projecting are
// operations of their own; this is the plain value.
//
// The per-key maps are PersistentMaps and the pending keys a SyncKeySet: the
// replica travels inside the archive, which is copied on every save, and
// holds one entry per synced record of the library.
//
// JSON: "binding" {"server", "accountID"}, "peerID", "counter", "records"
// (key to register), "preferredVersions" (key to version id), "pending"
// (array of keys, no order), "baseline" (key to value text); all required.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/PersistentMap.h"
#include "core/sync/SyncKeySet.h"
#include "core/sync/SyncVersion.h"

#include <QString>

#include <cstdint>

namespace velmora {

struct SyncBinding {
  QString server;
  QString accountID;

  friend bool operator==(const SyncBinding&, const SyncBinding&) = default;
};

struct SyncReplica {
  using Registers = PersistentMap<QString, SyncRegister>;
  using Texts = PersistentMap<QString, QString>;

  SyncBinding binding;
  QString peerID;
  std::int64_t counter = 0;
  Registers records;
  Texts preferredVersions;
  SyncKeySet pending;
  Texts baseline;

  // A new replica: counter 0, everything else empty.
  static SyncReplica make(SyncBinding binding, QString peerID) {
    SyncReplica replica;
    replica.binding = std::move(binding);
    replica.peerID = std::move(peerID);
    return replica;
  }

  friend bool operator==(const SyncReplica&, const SyncReplica&) = default;
};

template <>
struct JsonCoding<SyncBinding> {
  static SyncBinding read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncBinding& binding);
};

template <>
struct JsonCoding<SyncReplica> {
  static SyncReplica read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncReplica& replica);
};

} // namespace velmora

#pragma once
// One library's copy of the synced state: where it syncs (the binding), the
// peer id this installation writes under with the counter of its writes, one
// register per key, the version chosen per key, the keys written locally and
// not yet uploaded, and the baseline (the value text of each key as the
// library last stood).
//
// The per-key maps are PersistentMaps and the pending keys a SyncKeySet: the
// replica travels inside the archive, which is copied on every save, and
// holds one entry per synced record of the library. Every operation below
// works on the caller's value; copying one first costs O(1).
//
// - receive: joins received registers all or nothing. Each key must be a
//   valid key, each join must succeed and every version with a value in a
//   joined register must pass `check`; otherwise nothing changes (the
//   counter included) and the first failure is returned. The counter rises
//   to the highest count the joined registers hold for this peer. Pending
//   keys, choices and baseline stay: received versions reach the library
//   through visibleValues() and a rebuild.
// - write: a new version "<peer>:<n>" for one key (no value: a deletion).
//   It supersedes every version of the register, except on a block key with
//   an open conflict and `resolving` false, where it supersedes only the
//   version chosen on this device, so the conflict stays until settled. The
//   counter is used up even when the join then fails (past the largest
//   counter, every write fails).
// - capture: writes every key whose text differs between the baseline and a
//   projection of the library (incremental, given the library the baseline
//   was projected from), in key order, then makes that projection the
//   baseline. Nothing changed, nothing written. On a failing write the keys
//   written before it keep their versions.
// - values: each key's last version with a value; visibleValues: the same,
//   but a block key shows the version chosen on this device, and a key whose
//   shown version is a deletion is left out; conflicts: the block keys whose
//   register holds more than one value, in key order.
// - project: rebuilds the library from the visible values over the local
//   library (reading them in the parts `runner` says) and makes its
//   projection the baseline; the replica is unchanged when that fails.
//
// Key order is the sync model's id order (SyncProjection::idLess).
//
// JSON: "binding" {"server", "accountID"}, "peerID", "counter", "records"
// (key to register), "preferredVersions" (key to version id), "pending"
// (array of keys, no order), "baseline" (key to value text); all required.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/PersistentMap.h"
#include "core/foundation/ReadingParts.h"
#include "core/sync/SyncDataError.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncKeySet.h"
#include "core/sync/SyncValueCheck.h"
#include "core/sync/SyncVersion.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <vector>

namespace velmora {

struct Collection;

struct SyncBinding {
  QString server;
  QString accountID;

  friend bool operator==(const SyncBinding&, const SyncBinding&) = default;
};

// Registers that arrived, by key.
using SyncRegisterBatch = std::map<QString, SyncRegister>;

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

  // `check`: none for the library's own values (SyncProjection::validate).
  std::expected<void, SyncError> receive(const SyncRegisterBatch& registers, SyncValueCheck check = nullptr);
  std::expected<void, SyncDataError> write(const QString& key, std::optional<QString> value, bool resolving);
  // `since`: the library the baseline was projected from, when known.
  std::expected<void, SyncError> capture(const Collection& library, const Collection* since);

  Texts values() const;
  Texts visibleValues() const;
  std::vector<QString> conflicts() const;

  // The library rebuilt over `local`.
  std::expected<Collection, SyncError> project(const Collection& local, const PartRunner& runner = SequentialParts());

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

#pragma once
// The record forms of synced state: a version (an id, a vector clock and the
// record's value text, absent for a deletion) and a multi-value register (the
// versions that no other version supersedes). Joining, domination and the
// preferred version are operations of their own; these are the plain values.
//
// JSON: a version is {"id", "clock", "value"}, "id" and "clock" required,
// "value" written only when present; a clock is an object from peer id to
// integer counter. A register is {"versions": [...]}, required, in the
// register's order. Reading checks the shape only.

#include "core/foundation/JsonCodingFwd.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace velmora {

// Peer id to counter; an absent peer counts as 0.
using SyncClock = std::map<QString, std::int64_t>;

struct SyncVersion {
  QString id;
  SyncClock clock;
  std::optional<QString> value;

  friend bool operator==(const SyncVersion&, const SyncVersion&) = default;
};

struct SyncRegister {
  std::vector<SyncVersion> versions;

  friend bool operator==(const SyncRegister&, const SyncRegister&) = default;
};

template <>
struct JsonCoding<SyncVersion> {
  static SyncVersion read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncVersion& version);
};

template <>
struct JsonCoding<SyncRegister> {
  static SyncRegister read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncRegister& syncRegister);
};

} // namespace velmora

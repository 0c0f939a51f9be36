#pragma once
// One row of the sync store and of the wire: a record key and the JSON text
// of the register held under it (a SyncRegister as SyncValueText encodes
// it). Rows travel as they are; only their receiver decodes the state.
//
// JSON: {"key", "state"}, both required strings.

#include "core/foundation/JsonCodingFwd.h"

#include <QString>

namespace velmora {

struct SyncRow {
  QString key;
  QString state;

  friend bool operator==(const SyncRow&, const SyncRow&) = default;
};

template <>
struct JsonCoding<SyncRow> {
  static SyncRow read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncRow& row);
};

} // namespace velmora

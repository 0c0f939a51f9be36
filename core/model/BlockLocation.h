#pragma once
// An entry of the library's derived location index: the thought whose block
// list held a block when the entry was written, and the block's position
// there. A hint only: readers check it against the thought's list.

#include "core/foundation/JsonCodingFwd.h"

#include <QString>

#include <cstdint>

namespace velmora {

class JsonValue;
class JsonWriter;

struct BlockLocation {
  QString thoughtID;
  std::int64_t index = 0;

  friend bool operator==(const BlockLocation&, const BlockLocation&) = default;
};

template <>
struct JsonCoding<BlockLocation> {
  static BlockLocation read(const JsonValue& v);
  static void write(JsonWriter& w, const BlockLocation& location);
};

} // namespace velmora

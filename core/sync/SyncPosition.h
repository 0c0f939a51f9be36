#pragma once
// A dense ordering key: the digits of a fraction 0.d0 d1 d2 ... in base
// 65536, most significant first. Sorting a thought's placements by position
// gives its block order, and between any two different valid positions there
// is always room for another, so an insertion leaves its neighbours' texts
// alone.
//
// Valid: 1 to 1024 digits, each in 0 ... 65535, the last not 0. Order is
// lexicographic on the digits (a proper prefix first), which for valid
// positions is the order of the fractions.
//
// JSON: {"digits": [d0, d1, ...]}, the key required.

#include "core/foundation/JsonCoding.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

struct SyncPosition {
  std::vector<std::int64_t> digits;

  static constexpr std::int64_t kBase = 65536;
  static constexpr std::size_t kMaxDigits = 1024;

  bool isValid() const;

  // A position after `lower` and before `upper` (null: no bound). Given
  // valid bounds in order, the result lies strictly between them, has at
  // most one digit more than the longer bound, and its last digit is not 0.
  // Bounds out of order still give a position, not necessarily between.
  static SyncPosition between(const SyncPosition* lower, const SyncPosition* upper);

  // `count` positions in increasing order strictly between the bounds,
  // evenly spread over the shortest digit length that holds them all: a run
  // of new blocks gets short positions instead of a chain that grows a digit
  // every sixteen steps. The bounds must be valid.
  static std::vector<SyncPosition> spaced(const SyncPosition* lower, const SyncPosition* upper, std::size_t count);

  friend bool operator==(const SyncPosition&, const SyncPosition&) = default;
  friend std::strong_ordering operator<=>(const SyncPosition& a, const SyncPosition& b) {
    return a.digits <=> b.digits;
  }
};

template <>
struct JsonCoding<SyncPosition> {
  static SyncPosition read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncPosition& position);
};

} // namespace velmora

#include "core/sync/SyncPosition.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace velmora {

namespace {

using Big = std::vector<std::uint32_t>; // base-65536 digits, most significant first

// floor(p * 65536^d) as d + 1 digits (the first is the 65536^d place).
Big scaledFloor(const SyncPosition& p, std::size_t d) {
  Big value(d + 1, 0);
  for (std::size_t i = 0; i < d && i < p.digits.size(); ++i) value[i + 1] = static_cast<std::uint32_t>(p.digits[i]);
  return value;
}

// ceil(p * 65536^d) as d + 1 digits.
Big scaledCeiling(const SyncPosition& p, std::size_t d) {
  Big value = scaledFloor(p, d);
  const bool cut = std::any_of(p.digits.begin() + static_cast<std::ptrdiff_t>(std::min(d, p.digits.size())),
                               p.digits.end(), [](std::int64_t digit) { return digit != 0; });
  if (cut) {
    for (std::size_t i = value.size(); i-- > 0;) {
      if (++value[i] < SyncPosition::kBase) break;
      value[i] = 0;
    }
  }
  return value;
}

// a - b, or nothing when b > a.
std::optional<Big> minus(const Big& a, const Big& b) {
  Big result(a.size(), 0);
  std::int64_t borrow = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    std::int64_t digit = std::int64_t(a[i]) - std::int64_t(b[i]) - borrow;
    borrow = digit < 0 ? 1 : 0;
    result[i] = static_cast<std::uint32_t>(digit + borrow * SyncPosition::kBase);
  }
  if (borrow) return std::nullopt;
  return result;
}

std::uint64_t saturated(const Big& value) {
  std::uint64_t result = 0;
  for (std::uint32_t digit : value) {
    if (result > (std::numeric_limits<std::uint64_t>::max() >> 16)) return std::numeric_limits<std::uint64_t>::max();
    result = (result << 16) | digit;
  }
  return result;
}

SyncPosition plus(const Big& base, std::uint64_t offset) {
  Big value = base;
  std::uint64_t carry = offset;
  for (std::size_t i = value.size(); i-- > 0 && carry != 0;) {
    const std::uint64_t sum = value[i] + (carry & 0xFFFF);
    value[i] = static_cast<std::uint32_t>(sum & 0xFFFF);
    carry = (carry >> 16) + (sum >> 16);
  }
  // The sum stays below the upper bound, so the 65536^d place stays 0.
  SyncPosition position;
  position.digits.assign(value.begin() + 1, value.end());
  while (!position.digits.empty() && position.digits.back() == 0) position.digits.pop_back();
  return position;
}

std::size_t base65536Length(std::uint64_t n) {
  std::size_t length = 1;
  while (n >= std::uint64_t(SyncPosition::kBase)) {
    n >>= 16;
    ++length;
  }
  return length;
}

} // namespace

bool SyncPosition::isValid() const {
  if (digits.empty() || digits.size() > kMaxDigits || digits.back() == 0) return false;
  return std::all_of(digits.begin(), digits.end(), [](std::int64_t digit) { return digit >= 0 && digit < kBase; });
}

SyncPosition SyncPosition::between(const SyncPosition* lower, const SyncPosition* upper) {
  SyncPosition result;
  for (std::size_t i = 0;; ++i) {
    const std::int64_t lo = lower && i < lower->digits.size() ? lower->digits[i] : 0;
    const std::int64_t hi = upper && i < upper->digits.size() ? upper->digits[i] : kBase;
    if (hi - lo >= 2) {
      result.digits.push_back(lo + (hi - lo) / 2);
      return result;
    }
    result.digits.push_back(lo);
    if (lo < hi) upper = nullptr;
    // Past both bounds lo is 0 and hi is 65536, so the loop ends there.
  }
}

std::vector<SyncPosition> SyncPosition::spaced(const SyncPosition* lower, const SyncPosition* upper,
                                               std::size_t count) {
  std::vector<SyncPosition> result;
  if (count == 0) return result;
  result.reserve(count);
  const std::size_t longest = std::max(lower ? lower->digits.size() : 0, upper ? upper->digits.size() : 0);
  // Past the longer bound each digit multiplies the room by 65536, so ordered
  // bounds find room by this length.
  const std::size_t enough = longest + 1 + base65536Length(count);
  for (std::size_t d = 1; d <= enough; ++d) {
    // The d-digit values strictly between the bounds are base + 1 ... top - 1.
    const Big base = lower ? scaledFloor(*lower, d) : Big(d + 1, 0);
    Big top(d + 1, 0);
    if (upper)
      top = scaledCeiling(*upper, d);
    else
      top[0] = 1;
    const auto span = minus(top, base);
    if (!span) continue;
    const std::uint64_t spanValue = saturated(*span);
    if (spanValue == 0 || spanValue - 1 < count) continue;
    const std::uint64_t room = spanValue - 1;
    for (std::size_t j = 1; j <= count; ++j) {
      // j * (room + 1) / (count + 1): at least 1, at most room, strictly increasing.
      const auto offset =
          static_cast<std::uint64_t>((static_cast<unsigned __int128>(j) * (static_cast<unsigned __int128>(room) + 1)) /
                                     (static_cast<unsigned __int128>(count) + 1));
      result.push_back(plus(base, offset));
    }
    return result;
  }
  // Bounds out of order have no room at any length: one step at a time.
  const SyncPosition* last = lower;
  for (std::size_t j = 0; j < count; ++j) {
    result.push_back(between(last, upper));
    last = &result.back();
  }
  return result;
}

SyncPosition JsonCoding<SyncPosition>::read(const JsonValue& v) {
  return {v.required<std::vector<std::int64_t>>("digits")};
}

void JsonCoding<SyncPosition>::write(JsonWriter& w, const SyncPosition& position) {
  w.beginObject();
  w.field("digits", position.digits);
  w.endObject();
}

} // namespace velmora

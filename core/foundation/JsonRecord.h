#pragma once
// The members of one JSON object gathered in a single walk, for decoders of
// records that look up many keys. Looking a key up on a JsonValue walks the
// object from its start each time, and an absent optional walks all of it;
// a JsonRecord walks once and then finds each key among the gathered names.
//
//   const JsonRecord r(v);
//   return {r.required<QString>("id"), r.optional<bool>("manual")};
//
// Same rules and errors as JsonValue's lookups: not an object, a missing or
// null required key and a wrong type fail with the path; a missing or null
// optional is absent; unknown keys are ignored; a repeated key reads its
// first occurrence. The record refers to the object, which must outlive it.

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora {

class JsonRecord {
public:
  explicit JsonRecord(const JsonValue& object);

  // Nothing for a missing key or null.
  std::optional<JsonValue> member(std::string_view key) const {
    const std::size_t at = indexOf(key);
    if (at == kGathered) return memberNotGathered(key);
    if (nulls_ & (1u << at)) return std::nullopt;
    return object_.child(values_[at], key);
  }
  JsonValue requiredMember(std::string_view key) const {
    const std::size_t at = indexOf(key);
    if (at == kGathered || (nulls_ & (1u << at))) return requiredMemberNotGathered(key, at);
    return object_.child(values_[at], key);
  }
  template <class T>
  T required(std::string_view key) const {
    return JsonCoding<T>::read(requiredMember(key));
  }
  template <class T>
  std::optional<T> optional(std::string_view key) const {
    if (auto value = member(key)) return JsonCoding<T>::read(*value);
    return std::nullopt;
  }

private:
  // Records have a dozen keys or so; members past this many are looked up
  // on the object itself.
  static constexpr std::size_t kGathered = 16;
  // Gathered members are also filed by key length (the last class holds all
  // longer keys), so a lookup compares only keys of its own length.
  static constexpr std::size_t kLengthClasses = 32;

  // The index of the first gathered member named key, or kGathered.
  std::size_t indexOf(std::string_view key) const {
    // Lowest bit first: a repeated key reads its first occurrence.
    for (std::uint32_t candidates = byLength_[std::min(key.size(), kLengthClasses - 1)]; candidates != 0;
         candidates &= candidates - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(candidates));
      if (keys_[i] == key) return i;
    }
    return kGathered;
  }
  // Keys not among the gathered members (or null, for requiredMember).
  std::optional<JsonValue> memberNotGathered(std::string_view key) const;
  JsonValue requiredMemberNotGathered(std::string_view key, std::size_t at) const;

  const JsonValue& object_;
  std::size_t count_ = 0;                                // all members, gathered or not
  std::uint32_t nulls_ = 0;                              // bit i: member i is null
  std::array<std::uint16_t, kLengthClasses> byLength_{}; // bit i: member i has a key of that length
  std::array<std::string_view, kGathered> keys_;
  std::array<JsonValue::Raw, kGathered> values_;
};

} // namespace velmora

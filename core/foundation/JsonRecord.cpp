/*
 * Files the members gathered in one walk by key length, and settles the lookups the inline code
 * cannot: it searches the object again or throws.
 */
#include "core/foundation/JsonRecord.h"

#include <algorithm>

namespace velmora {

JsonRecord::JsonRecord(const JsonValue& object) : object_(object) {
  count_ = object.gatherMembers(keys_.data(), values_.data(), kGathered, nulls_);
  // count_ covers every member: for 20, only indexes 0 to 15 were filled and may be filed.
  const std::size_t gathered = std::min(count_, kGathered);
  for (std::size_t i = 0; i < gathered; ++i)
    byLength_[std::min(keys_[i].size(), kLengthClasses - 1)] |= static_cast<std::uint16_t>(1u << i);
}

std::optional<JsonValue> JsonRecord::memberNotGathered(std::string_view key) const {
  // With 16 members or fewer all were gathered, so a miss is final.
  if (count_ > kGathered) return object_.member(key);
  return std::nullopt;
}

JsonValue JsonRecord::requiredMemberNotGathered(std::string_view key, std::size_t at) const {
  // A real index means the key was found but null; falling through would report it missing in a
  // small object.
  if (at != kGathered) object_.child(values_[at], key).failNull(key);
  if (count_ > kGathered) return object_.requiredMember(key);
  object_.failMissing(key);
}

} // namespace velmora

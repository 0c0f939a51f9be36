#pragma once
// The direction in which a history entry is applied: undo goes from each
// change's `after` side back to its `before` side, redo the other way.

#include "core/foundation/RawStrings.h"
#include "core/history/ObjectChange.h"

#include <optional>
#include <string_view>
#include <utility>

namespace velmora {

enum class Traversal { undo, redo };

template <>
struct RawStrings<Traversal> {
  static constexpr const char* typeName = "Traversal";
  static constexpr std::pair<Traversal, std::string_view> entries[] = {{Traversal::undo, "undo"},
                                                                       {Traversal::redo, "redo"}};
};

// The side the library is expected to hold now.
template <class V>
const std::optional<V>& fromSide(const ObjectChange<V>& change, Traversal direction) {
  return direction == Traversal::redo ? change.before : change.after;
}

// The side the application writes.
template <class V>
const std::optional<V>& toSide(const ObjectChange<V>& change, Traversal direction) {
  return direction == Traversal::redo ? change.after : change.before;
}

} // namespace velmora

#pragma once
// The two rules by which a change is carried over to a library that may have
// moved on since the change was recorded. Both report whether the change fits;
// a misfit leaves the target in a state the caller must drop.
//
// Field step: a field the change did not alter (from == to) is left as it is
// now; an altered field is written only while it still holds the from-value.
//
// Whole-value rule: the stored value (or its absence) must equal the
// from-value (or its absence); then the to-value is stored, or the key
// removed when the to-value is absent.

#include "core/foundation/PersistentMap.h"

#include <QString>

#include <optional>

namespace velmora {

template <class R, class F>
bool stepField(R& current, const R& from, const R& to, F R::*field) {
  if (from.*field == to.*field) return true;
  if (!(current.*field == from.*field)) return false;
  current.*field = to.*field;
  return true;
}

template <class V>
bool applyWholeValue(PersistentMap<QString, V>& map, const QString& key, const std::optional<V>& from,
                     const std::optional<V>& to) {
  const V* current = map.find(key);
  if (current ? !(from && *current == *from) : from.has_value()) return false;
  if (to)
    map.set(key, *to);
  else
    map.remove(key);
  return true;
}

} // namespace velmora

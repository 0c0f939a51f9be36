#pragma once
// The sidebar's memory between runs: workspace and thought ids in their
// remembered order and the collapsed section keys, and the one rule every
// sidebar list is ordered by.
//
// Stored under the preference "sidebarHistory" as JSON with the three keys
// "workspaces", "thoughts" and "collapsed" (an array, no order), all required:
// missing or undecodable data reads as the empty record and is not reported.

#include "core/foundation/JsonCoding.h"

#include <QString>

#include <algorithm>
#include <ranges>
#include <set>
#include <vector>

namespace velmora {

class Preferences;

struct SidebarHistory {
  std::vector<QString> workspaces;
  std::vector<QString> thoughts;
  std::set<QString> collapsed;

  static constexpr const char* kPreferenceKey = "sidebarHistory";

  // The stored record, or the empty one.
  static SidebarHistory read(const Preferences& preferences);
  // Stores the record; an encoding failure leaves the stored value as it was.
  void write(Preferences& preferences) const;

  friend bool operator==(const SidebarHistory&, const SidebarHistory&) = default;
};

// The recorded ids followed by the available ones, keeping only available
// ids, each once (first occurrence wins), cut to the first `limit`.
std::vector<QString> sidebarOrder(const std::vector<QString>& recorded, const std::vector<QString>& available,
                                  int limit);

// The same order where the available ids are many (every live thought of a
// large library): a recorded id is kept when `isAvailable` says so, and the
// available ids are read in order only until the limit is reached, so the
// cost is that of the recorded ids and the first few available ones.
// `isAvailable(id)` holds exactly for the ids `available` yields.
template <std::ranges::input_range Available, class IsAvailable>
std::vector<QString> sidebarOrder(const std::vector<QString>& recorded, Available&& available,
                                  IsAvailable&& isAvailable, int limit) {
  std::vector<QString> result;
  const auto full = [&] { return static_cast<int>(result.size()) >= limit; };
  // The result never holds more than `limit` ids (a few dozen).
  const auto kept = [&](const QString& id) { return std::ranges::find(result, id) != result.end(); };
  for (const QString& id : recorded) {
    if (full()) return result;
    if (!kept(id) && isAvailable(id)) result.push_back(id);
  }
  for (auto next = std::ranges::begin(available); !full() && next != std::ranges::end(available); ++next) {
    const QString& id = *next;
    if (!kept(id)) result.push_back(id);
  }
  return result;
}

template <>
struct JsonCoding<SidebarHistory> {
  static SidebarHistory read(const JsonValue& v);
  static void write(JsonWriter& w, const SidebarHistory& history);
};

} // namespace velmora

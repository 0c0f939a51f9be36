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

template <>
struct JsonCoding<SidebarHistory> {
  static SidebarHistory read(const JsonValue& v);
  static void write(JsonWriter& w, const SidebarHistory& history);
};

} // namespace velmora

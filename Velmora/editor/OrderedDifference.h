#pragma once
// The difference between two lists of distinct ids as removals (positions in
// the old list) and insertions (positions in the new list) that keep a
// longest common subsequence in place. Common beginnings and ends are kept
// whole, so a change in one place costs little however long the lists are.

#include <QString>

#include <span>
#include <vector>

namespace velmora {

struct OrderedDifference {
  std::vector<qsizetype> removals;   // ascending
  std::vector<qsizetype> insertions; // ascending

  // Both lists must hold each id at most once.
  static OrderedDifference between(std::span<const QString> from, std::span<const QString> to);
};

} // namespace velmora

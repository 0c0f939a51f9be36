/*
 * Finds which ids can stay by trimming the common beginning and end and then looking for a longest
 * increasing run of old positions among the ids left in between. Everything kept is flagged in two
 * tables, one per list, and whatever stays unflagged becomes a removal or an insertion. An id that
 * changes its order therefore appears in both results.
 */
#include "Velmora/editor/OrderedDifference.h"

#include <QHash>

#include <algorithm>

namespace velmora {

OrderedDifference OrderedDifference::between(std::span<const QString> from, std::span<const QString> to) {
  const auto fromSize = static_cast<qsizetype>(from.size());
  const auto toSize = static_cast<qsizetype>(to.size());
  qsizetype prefix = 0;
  while (prefix < fromSize && prefix < toSize && from[prefix] == to[prefix]) ++prefix;
  qsizetype suffix = 0;
  // The limits leave out the prefix, so an element is not counted twice: for two equal lists the
  // prefix takes all and the suffix stays 0.
  while (suffix < fromSize - prefix && suffix < toSize - prefix &&
         from[fromSize - 1 - suffix] == to[toSize - 1 - suffix])
    ++suffix;

  // In the middle, distinct ids make the common subsequence a longest
  // increasing run of old positions in new order.
  QHash<QString, qsizetype> oldPosition;
  oldPosition.reserve(fromSize - prefix - suffix);
  for (qsizetype i = prefix; i < fromSize - suffix; ++i) oldPosition.insert(from[i], i);
  std::vector<qsizetype> newIndex; // new positions of ids that exist in both
  std::vector<qsizetype> sequence; // their old positions
  for (qsizetype j = prefix; j < toSize - suffix; ++j) {
    const auto found = oldPosition.constFind(to[j]);
    // An id only in the new list is skipped here and stays unflagged, which makes it an insertion.
    if (found == oldPosition.constEnd()) continue;
    newIndex.push_back(j);
    sequence.push_back(found.value());
  }
  // Patience sorting with predecessor links.
  std::vector<std::size_t> tails;
  // tails[n] is the index of the smallest value that ends an increasing run of n + 1 items; -1
  // marks the start of a run.
  std::vector<std::ptrdiff_t> previous(sequence.size(), -1);
  for (std::size_t k = 0; k < sequence.size(); ++k) {
    // From a b c d to a c b d, the middle gives the sequence 2, 1. The 1 replaces the 2 in tails,
    // so b is kept and c becomes removal 2 and insertion 1.
    const auto at = std::lower_bound(tails.begin(), tails.end(), sequence[k],
                                     [&](std::size_t t, qsizetype value) { return sequence[t] < value; });
    if (at != tails.begin()) previous[k] = static_cast<std::ptrdiff_t>(*(at - 1));
    if (at == tails.end()) {
      tails.push_back(k);
    } else {
      *at = k;
    }
  }
  std::vector<bool> keptOld(static_cast<std::size_t>(fromSize), false);
  std::vector<bool> keptNew(static_cast<std::size_t>(toSize), false);
  for (qsizetype i = 0; i < prefix; ++i) keptOld[i] = keptNew[i] = true;
  for (qsizetype i = 0; i < suffix; ++i) {
    keptOld[static_cast<std::size_t>(fromSize - 1 - i)] = true;
    keptNew[static_cast<std::size_t>(toSize - 1 - i)] = true;
  }
  // The last tail ends a longest run, and the links lead back through it; with no common id in the
  // middle the loop does not start.
  for (std::ptrdiff_t k = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back()); k >= 0;
       k = previous[static_cast<std::size_t>(k)]) {
    keptOld[static_cast<std::size_t>(sequence[static_cast<std::size_t>(k)])] = true;
    keptNew[static_cast<std::size_t>(newIndex[static_cast<std::size_t>(k)])] = true;
  }
  OrderedDifference difference;
  // Scanning the flags from the front yields both lists in ascending order.
  for (qsizetype i = 0; i < fromSize; ++i)
    if (!keptOld[static_cast<std::size_t>(i)]) difference.removals.push_back(i);
  for (qsizetype j = 0; j < toSize; ++j)
    if (!keptNew[static_cast<std::size_t>(j)]) difference.insertions.push_back(j);
  return difference;
}

} // namespace velmora

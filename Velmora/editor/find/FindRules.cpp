/*
 * Works out find's answers from plain values, with match indices counted from zero in the list the
 * caller passes. One group of functions picks the active match: from a starting place, by
 * stepping, or after the writing changed. The other turns matches into text ranges and cuts out
 * those a paint needs; meeting relies on the sorted order that placed produces.
 */
#include "Velmora/editor/find/FindRules.h"

#include <algorithm>

namespace velmora::FindRules {

std::optional<QString> prefill(const QString& selected) {
  if (selected.isEmpty() || selected.size() > 256) return std::nullopt;
  if (selected.contains(u'\n') || selected.contains(QChar(0xFFFC))) return std::nullopt;
  return selected;
}

QString countText(const QString& query, qsizetype active, qsizetype count) {
  // Tested before the count, so an empty field shows nothing instead of "No matches".
  if (query.isEmpty()) return {};
  if (count == 0) return QStringLiteral("No matches");
  return QStringLiteral("%1 of %2").arg(active + 1).arg(count);
}

qsizetype firstFrom(std::span<const WritingFind::Match> matches, const QHash<QString, qsizetype>& positions,
                    const std::optional<ReadingAnchor>& start) {
  const qsizetype startBlock = start ? qsizetype(start->blockIndex) : 0;
  const qsizetype startOffset = start ? qsizetype(start->offset) : 0;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const qsizetype block = positions.value(matches[i].blockID, 0);
    // The scan takes the first hit in list order. With a start at block 4, offset 10, a match at
    // offset 7 of that block is passed over even if it reaches past 10, and one at offset 10 is
    // taken.
    if (block > startBlock || (block == startBlock && matches[i].range.location >= startOffset)) return qsizetype(i);
  }
  return 0;
}

qsizetype stepped(qsizetype active, int delta, qsizetype count) {
  if (count <= 0) return 0;
  // In C++ the remainder keeps the sign of the dividend, hence the added count: from 0 by -1 among
  // 5 gives -1, then 4, and from 4 by 1 gives 0.
  return ((active + delta) % count + count) % count;
}

qsizetype keptActive(const std::optional<WritingFind::Match>& remembered, qsizetype active,
                     std::span<const WritingFind::Match> matches) {
  if (matches.empty()) return 0;
  if (remembered) {
    // An equal match is followed to its new index, so matches added or removed before it don't
    // shift the active one.
    const auto found = std::ranges::find(matches, *remembered);
    if (found != matches.end()) return qsizetype(found - matches.begin());
  }
  return std::clamp<qsizetype>(active, 0, qsizetype(matches.size()) - 1);
}

std::vector<PlacedMatch> placed(std::span<const WritingFind::Match> matches,
                                const std::function<std::optional<TextRange>(const QString&)>& blockRange) {
  std::vector<PlacedMatch> result;
  result.reserve(matches.size());
  const QString* lastID = nullptr;
  std::optional<TextRange> range;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const WritingFind::Match& match = matches[i];
    // Matches come block by block: one look-up per block.
    if (!lastID || *lastID != match.blockID) {
      // An empty answer is kept as well, so a block that shows nowhere is also asked for once per
      // run of its matches.
      range = blockRange(match.blockID);
      lastID = &match.blockID;
    }
    if (!range || range->length < match.range.end()) continue;
    // The index is the one in the full list, since dropped matches leave gaps. A match at 8 in a
    // block starting at 100 is placed at 108.
    result.push_back({{range->location + match.range.location, match.range.length}, qsizetype(i)});
  }
  // Blocks stand in the text in list order, so this is already sorted
  // unless a block shows out of place; painting relies on the order.
  if (!std::ranges::is_sorted(result, {}, [](const PlacedMatch& m) { return m.range.location; }))
    std::ranges::stable_sort(result, {}, [](const PlacedMatch& m) { return m.range.location; });
  return result;
}

// Searching ends for from + 1 leaves out a match that stops exactly at `from`. For [5, 12) among
// [2, 5), [5, 8) and [12, 15), only [5, 8) is returned.
std::span<const PlacedMatch> meeting(std::span<const PlacedMatch> placed, qsizetype from, qsizetype to) {
  // Matches never overlap within a block and blocks never overlap, so ends
  // are sorted as the starts are.
  const auto first = std::ranges::lower_bound(placed, from + 1, {}, [](const PlacedMatch& m) { return m.range.end(); });
  // Starting at `first` keeps the span from running backwards; it is empty when nothing meets the
  // range.
  const auto last =
      std::ranges::lower_bound(first, placed.end(), to, {}, [](const PlacedMatch& m) { return m.range.location; });
  return {first, last};
}

} // namespace velmora::FindRules

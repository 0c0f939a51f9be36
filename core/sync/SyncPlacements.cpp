/*
 * Reads earlier placements out of value texts and chooses positions that disturb them as little as
 * possible. readPlacement tries the strict compact reader first and falls back to the general
 * decoder, and earlierPlacement keeps only results that can serve as a position. placeThought
 * takes these in list order, and index i stands for the same block in its input and its result.
 */
#include "core/sync/SyncPlacements.h"

#include "core/sync/SyncKeys.h"

#include <algorithm>

namespace velmora {

namespace {

// The text exactly as our writer makes it: {"position":{"digits":[d,...]},"thoughtID":"..."}
// with plain decimal digits and a thought id without escapes. Anything else
// gives none and goes to the decoder.
std::optional<SyncPlacement> readCompactPlacement(QStringView text) {
  static constexpr QLatin1StringView kHead(R"({"position":{"digits":[)");
  static constexpr QLatin1StringView kMiddle(R"(]},"thoughtID":")");
  if (!text.startsWith(kHead) || !text.endsWith(QLatin1StringView("\"}"))) return std::nullopt;
  SyncPlacement placement;
  qsizetype at = kHead.size();
  for (;;) {
    // A number: 0, or 1 to 18 decimal digits without a leading zero.
    const qsizetype start = at;
    std::int64_t value = 0;
    // Eighteen digits stay below 2^63, so value cannot overflow. A nineteenth digit is left
    // unread, matches neither the comma nor kMiddle, and so sends the text to the decoder.
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && at - start < 18)
      value = value * 10 + (text[at++].unicode() - u'0');
    // Also refuses an empty list and a trailing comma, where no digit follows. "0" passes, "05"
    // does not.
    if (at == start || (text[start] == u'0' && at - start > 1)) return std::nullopt;
    placement.position.digits.push_back(value);
    if (at < text.size() && text[at] == u',') {
      ++at;
      continue;
    }
    break;
  }
  if (!text.sliced(at).startsWith(kMiddle)) return std::nullopt;
  at += kMiddle.size();
  const QStringView id = text.sliced(at, text.size() - at - 2);
  // Escapes, and surrogates the writer might replace, are the decoder's.
  for (QChar c : id)
    if (c == u'"' || c == u'\\' || c.unicode() < 0x20 || c.isSurrogate()) return std::nullopt;
  placement.thoughtID = id.toString();
  return placement;
}

} // namespace

std::optional<SyncPlacement> readPlacement(QStringView text, bool* compact) {
  auto placement = readCompactPlacement(text);
  // Set before the fallback, so a placement that comes from the decoder reports false.
  if (compact) *compact = placement.has_value();
  if (placement) return placement;
  auto decoded = SyncProjection::decode<SyncPlacement>(text);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

std::optional<EarlierPlacement> earlierPlacement(const SyncTexts& previous, const QString& blockID) {
  const QString* text = previous.find(SyncProjection::placementKey(blockID));
  if (!text) return std::nullopt;
  bool compact = false;
  auto placement = readPlacement(*text, &compact);
  // Reading checks the form of the numbers, not their range: [5,0] reads well but ends in 0, and
  // isValid() refuses it.
  if (!placement || placement->thoughtID.isEmpty() || !placement->position.isValid()) return std::nullopt;
  return EarlierPlacement{std::move(*placement), compact ? *text : QString()};
}

SyncPlacement placementFromLocation(const BlockLocation& location) {
  // Index 0 becomes slot 1, because a valid position may not end in 0. Negative indexes also give
  // 1, and 65534 or more gives 65535.
  const std::int64_t slot = std::clamp<std::int64_t>(location.index, 0, SyncPosition::kBase - 2) + 1;
  return {location.thoughtID, SyncPosition{{SyncPosition::kBase / 2, slot}}};
}

std::vector<std::optional<EarlierPlacement>> earlierPlacements(const std::vector<QString>& blocks,
                                                               const SyncTexts& previous) {
  std::vector<std::optional<EarlierPlacement>> earlier;
  earlier.reserve(blocks.size());
  for (const QString& blockID : blocks) earlier.push_back(earlierPlacement(previous, blockID));
  return earlier;
}

// The positions passed in must be valid, as earlierPlacement() ensures, because they become bounds
// for between() and spaced().
std::vector<SyncPosition> placeThought(const QString& thoughtID,
                                       const std::vector<std::optional<EarlierPlacement>>& placements) {
  const std::size_t count = placements.size();
  // Only a placement in this thought is a position to keep.
  std::vector<const SyncPosition*> earlier(count, nullptr);
  for (std::size_t i = 0; i < count; ++i)
    if (placements[i] && placements[i]->placement.thoughtID == thoughtID)
      earlier[i] = &placements[i]->placement.position;

  // Sized once and never grown, since last points into it.
  std::vector<SyncPosition> positions(count);
  const SyncPosition* last = nullptr;
  auto keeps = [&](std::size_t i) { return earlier[i] && (!last || *last < *earlier[i]); };
  bool tooLong = false;
  for (std::size_t i = 0; i < count;) {
    if (keeps(i)) {
      positions[i] = *earlier[i];
      last = &positions[i];
      ++i;
      continue;
    }
    // Every block up to the next one that keeps its position gets a new one,
    // between the same two bounds.
    std::size_t end = i + 1;
    while (end < count && !keeps(end)) ++end;
    // Null when the run reaches the end of the list. A single new block between [10] and [20] gets
    // [15].
    const SyncPosition* upper = end < count ? earlier[end] : nullptr;
    if (end - i == 1) {
      positions[i] = SyncPosition::between(last, upper);
    } else {
      auto run = SyncPosition::spaced(last, upper, end - i);
      std::move(run.begin(), run.end(), positions.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (std::size_t j = i; j < end; ++j) tooLong = tooLong || positions[j].digits.size() > SyncPosition::kMaxDigits;
    last = &positions[end - 1];
    i = end;
  }
  // Earlier positions are given up too, as they may be the long bounds that caused the growth.
  // Three blocks then get [16384], [32768] and [49152].
  if (tooLong) return SyncPosition::spaced(nullptr, nullptr, count);
  return positions;
}

} // namespace velmora

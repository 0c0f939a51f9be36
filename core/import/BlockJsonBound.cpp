/*
 * Adds up a worst-case byte count for a block's JSON from string lengths and fixed allowances,
 * without encoding anything. The sum is given up as soon as a part turns up that it does not
 * cover, and marks() hands that outcome on to blockJsonBound().
 */
#include "core/import/BlockJsonBound.h"

#include <cmath>

namespace velmora {

namespace {

constexpr std::int64_t kPerUnit = 6;
// Keys, punctuation and numbers of the fixed part of each record.
constexpr std::int64_t kBlockFixed = 2048;
constexpr std::int64_t kMarkFixed = 640;
constexpr std::int64_t kMentionFixed = 320;
constexpr std::int64_t kMediaFixed = 1024;
constexpr std::int64_t kCellFixed = 16;

// Six bytes per unit plus the two quotes: a string of three units counts 6 * 3 + 2 = 20.
std::int64_t text(const QString& s) {
  return kPerUnit * s.size() + 2;
}
// An absent string adds 0, an empty one still 2 for its quotes.
std::int64_t text(const std::optional<QString>& s) {
  return s ? text(*s) : 0;
}

std::optional<std::int64_t> marks(const std::vector<TextMark>& list) {
  // The brackets of the array, so an empty list yields 2.
  std::int64_t bytes = 2;
  for (const TextMark& mark : list) {
    if (mark.linkMention) return std::nullopt;
    bytes += kMarkFixed + text(mark.link);
    if (mark.dateMention) {
      // JSON has no number for NaN or infinity.
      if (!std::isfinite(mark.dateMention->date.seconds)) return std::nullopt;
      bytes += kMentionFixed + text(mark.dateMention->id) + text(mark.dateMention->timeZoneID);
    }
  }
  return bytes;
}

} // namespace

std::optional<std::int64_t> blockJsonBound(const Block& block) {
  if (block.task || block.tablePresentation) return std::nullopt;
  std::int64_t bytes =
      kBlockFixed + text(block.id) + text(block.text) + text(block.codeLanguage()) + text(block.calloutIcon());
  const auto own = marks(block.marks);
  if (!own) return std::nullopt;
  bytes += *own;
  for (const auto& row : block.cells)
    for (const QString& cell : row) bytes += kCellFixed + text(cell);
  if (block.cellMarks) {
    for (const auto& row : *block.cellMarks) {
      bytes += kCellFixed;
      for (const auto& cell : row) {
        const auto cellMarks = marks(cell);
        if (!cellMarks) return std::nullopt;
        bytes += kCellFixed + *cellMarks;
      }
    }
  }
  if (block.media) {
    const WritingMedia& media = *block.media;
    bytes += kMediaFixed + text(media.assetID) + text(media.remoteURL) + text(media.name) + text(media.mimeType);
  }
  return bytes;
}

} // namespace velmora

/*
 * Decides which mark and hint go beside each block of a card preview, and where the mark goes,
 * without drawing. One pass over the blocks gives one marker per block in the same order, so one
 * index serves both lists. That pass carries the running list counts and fills in the hints of
 * empty blocks. Placement is a separate step that needs the marker's kind, the indent and the
 * rectangle of the block's first line.
 */
#include "Velmora/canvas/CanvasPreviewMarkers.h"

#include <algorithm>
#include <map>

namespace velmora::CanvasPreviewMarkers {

namespace {

// The hint an empty block shows, and where it starts past the indent.
void previewHint(const Block& block, bool alone, Marker& marker) {
  // Tables, dividers and embedded kinds leave here even when their text is empty, so the default
  // case below never names them.
  if (!block.text.isEmpty() || block.kind == BlockKind::table || block.kind == BlockKind::divider ||
      isEmbedded(block.kind))
    return;
  switch (block.kind) {
  case BlockKind::todo: marker.hint = QStringLiteral("To-do"); break;
  case BlockKind::paragraph:
    if (alone) marker.hint = QStringLiteral("Write a thought…");
    break;
  case BlockKind::bullet:
  case BlockKind::numbered: marker.hint = QStringLiteral("List item"); break;
  default: marker.hint = label(block.kind); break;
  }
  const bool marked = block.kind == BlockKind::todo || block.kind == BlockKind::bullet ||
                      block.kind == BlockKind::numbered || block.kind == BlockKind::quote;
  marker.hintOffset = marked ? 22.75 : 0;
}

} // namespace

std::vector<Marker> markers(const std::vector<Block>& shown, bool alone) {
  std::vector<Marker> result;
  result.reserve(shown.size());
  // The count of each indent level of the current run of numbered blocks.
  std::map<std::int64_t, int> counts;
  for (const Block& block : shown) {
    if (block.kind != BlockKind::numbered) counts.clear();
    switch (block.kind) {
    case BlockKind::numbered: {
      // Forgets the levels deeper than this one before counting: indents 0, 1, 1, 0, 1 read 1.,
      // 1., 2., 2., 1.
      counts.erase(counts.upper_bound(block.indent), counts.end());
      result.push_back({Kind::number, QString::number(++counts[block.indent]) + u'.'});
      break;
    }
    case BlockKind::bullet: result.push_back({Kind::bullet, QStringLiteral("•")}); break;
    case BlockKind::todo: result.push_back({Kind::checkbox, {}}); break;
    case BlockKind::quote: result.push_back({Kind::quoteRule, {}}); break;
    case BlockKind::callout: result.push_back({Kind::calloutBulb, {}}); break;
    case BlockKind::toggle: result.push_back({Kind::toggleChevron, {}}); break;
    case BlockKind::divider: result.push_back({Kind::divider, {}}); break;
    // A block without a mark still gets an entry, otherwise result.back() below would be the
    // previous block's marker.
    default: result.push_back({}); break;
    }
    previewHint(block, alone, result.back());
  }
  return result;
}

QRectF placement(Kind kind, std::int64_t indent, const QRectF& line, double width, double bottom) {
  const double x = static_cast<double>(indent) * kIndentStep;
  switch (kind) {
  case Kind::number: return {x, line.top(), 0, 0};
  case Kind::bullet: return {x + 3, line.top(), 0, 0};
  // Centred on the first line: a line from y 10 to 30 puts the 15-high box at 12.5.
  case Kind::checkbox: return {x + 1.5, line.center().y() - kChecklistSide / 2, kChecklistSide, kChecklistSide};
  // The height stops at zero when bottom lies above the line's top.
  case Kind::quoteRule: return {x + 2, line.top(), 2, std::max(bottom - line.top(), 0.0)};
  case Kind::calloutBulb: return {x + 2, line.top() + 3, 13, 14};
  case Kind::toggleChevron: return {x + 3, line.top() + 4, 11, 11};
  case Kind::divider: return {0, line.center().y(), width, 1};
  case Kind::none: break;
  }
  return {};
}

} // namespace velmora::CanvasPreviewMarkers

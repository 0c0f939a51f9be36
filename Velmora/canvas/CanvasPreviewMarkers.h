#pragma once
// The marks a card preview draws beside its blocks, as the editor draws
// them beside its own lines, at the preview's scale: list numbers and
// bullets, check boxes, the quote rule, the callout's bulb, the toggle's
// chevron and the divider's line. Pure rules over the blocks whose first
// line is visible and that line's rectangle, in the preview's coordinates
// (after scaling), so they are tested without drawing.

#include "core/model/Block.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora::CanvasPreviewMarkers {

// One outline level of the preview (the editor's 24 points, scaled).
inline constexpr double kIndentStep = 19.5;
// The check box's side.
inline constexpr double kChecklistSide = 15;

enum class Kind { none, number, bullet, checkbox, quoteRule, calloutBulb, toggleChevron, divider };

struct Marker {
  Kind kind = Kind::none;
  // "1." and so on for a numbered block, "•" for a bullet.
  QString text;
  // The grey hint of an empty block ("To-do", "List item", the kind's name;
  // "Write a thought…" for a paragraph only when it is the preview's one
  // block), and how far right of the indent it starts.
  QString hint;
  double hintOffset = 0;

  friend bool operator==(const Marker&, const Marker&) = default;
};

// The marker of each block, in order; `alone`: the preview shows one block. Numbers count per indent level: a
// deeper item starts its own count, coming back out drops the deeper counts,
// and any block that is not numbered starts every count again.
std::vector<Marker> markers(const std::vector<Block>& shown, bool alone = false);

// Where a marker goes beside a block's first line (its top-left corner for
// numbers and bullets, the whole rectangle for the others); `width` is the
// preview's, `bottom` the lower of the block's last line and the preview's
// end (for the quote rule).
QRectF placement(Kind kind, std::int64_t indent, const QRectF& firstLine, double width, double bottom);

} // namespace velmora::CanvasPreviewMarkers

/*
 * Compares the room under and over the anchor to pick the pop-up's side and height limit.
 */
#include "Velmora/tasks/TaskPlannerPlacement.h"

#include <algorithm>

namespace velmora {

TaskPlannerPlacement TaskPlannerPlacement::make(const QRectF& anchor, const QRectF& bounds) {
  constexpr double kMargin = 12;
  constexpr double kArrow = 22;
  constexpr double kTallest = 640;
  constexpr double kShortest = 120;
  const QRectF usable = bounds.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  const double below = std::max(usable.bottom() - anchor.bottom() - kArrow, 0.0);
  if (below >= kTallest) return {false, kTallest};
  const double above = std::max(anchor.top() - usable.top() - kArrow, 0.0);
  // With 300 below and 450 above it opens above at 450; with 50 and 80 it opens above at 120.
  return {above > below, std::clamp(std::max(above, below), kShortest, kTallest)};
}

} // namespace velmora

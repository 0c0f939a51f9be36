#pragma once
// Where the planner's pop-up opens and how tall it may grow, in window
// coordinates (y down): below the anchor when 640 points fit there, else on
// the side with more room (below on a tie), never taller than 640 nor
// shorter than 120. The bounds are the window's content rectangle, kept 12
// points clear, and 22 points stay free for the arrow.

#include <QRectF>

namespace velmora {

struct TaskPlannerPlacement {
  bool opensAbove = false;
  double maximumHeight = 640;

  static TaskPlannerPlacement make(const QRectF& anchor, const QRectF& bounds);

  friend bool operator==(const TaskPlannerPlacement&, const TaskPlannerPlacement&) = default;
};

} // namespace velmora

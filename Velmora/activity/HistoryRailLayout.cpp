/*
 * Computes slot positions once, at construction, and answers questions about offsets and days from
 * them. `rightEdges` runs parallel to `slots`, and both ascend when the slots come in day order,
 * which the binary searches need.
 */
#include "Velmora/activity/HistoryRailLayout.h"

#include <algorithm>
#include <cmath>

namespace velmora {

HistoryRailLayout::HistoryRailLayout(std::vector<HistoryRailSlot> placed) : slots(std::move(placed)) {
  rightEdges.reserve(slots.size());
  double x = kMargin;
  for (const HistoryRailSlot& slot : slots) {
    // Two columns get right edges 24 + 260 = 284 and 284 + 12 + 260 = 556, and the content is 580
    // wide.
    const double edge = x + (slot.end ? kGapWidth : kColumnWidth);
    rightEdges.push_back(edge);
    x = edge + kSpacing;
  }
  contentWidth = rightEdges.empty() ? 2 * kMargin : rightEdges.back() + kMargin;
}

double HistoryRailLayout::offsetFor(Timestamp day, double width) const {
  if (rightEdges.empty()) return 0;
  const auto found = std::ranges::find(slots, day, &HistoryRailSlot::start);
  const std::size_t index = found == slots.end() ? slots.size() - 1 : std::size_t(found - slots.begin());
  return std::max(0.0, rightEdges[index] + kMargin - width);
}

std::optional<Timestamp> HistoryRailLayout::visibleDay(double offset, double width) const {
  if (!std::isfinite(offset) || !std::isfinite(width) || width <= 0 || slots.empty()) return std::nullopt;
  const double limit = offset + width + 1;
  // With edges 284 and 556, offset 100 and width 400 give a limit of 501, so the first slot is
  // chosen. When no edge is within the limit, the first slot stands in.
  const auto k = std::upper_bound(rightEdges.begin(), rightEdges.end(), limit) - rightEdges.begin();
  return slots[k == 0 ? 0 : std::size_t(k - 1)].start;
}

std::optional<std::size_t> HistoryRailLayout::slotHolding(Timestamp day) const {
  const auto after = std::ranges::upper_bound(slots, day, {}, &HistoryRailSlot::start);
  if (after == slots.begin()) return std::nullopt;
  const std::size_t index = std::size_t(after - slots.begin()) - 1;
  const HistoryRailSlot& slot = slots[index];
  if (slot.start == day || (slot.end && day <= *slot.end)) return index;
  return std::nullopt;
}

double HistoryRailLayout::slotHeight(double areaHeight) {
  return std::max(areaHeight - kMargin, kMinimumSlotHeight);
}

int HistoryRailLayout::rowsThatFit(double slotHeight) {
  // A height of 372 gives 260 / 80 = 3.25, so 3 rows.
  const double rows = std::floor((slotHeight - 112) / 80);
  return rows < 1 ? 0 : int(rows);
}

} // namespace velmora

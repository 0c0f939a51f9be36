#pragma once
// The geometry of the history rail, without widgets: its slots (one day each,
// or a gap standing for a run of empty days) placed left to right, earlier
// days first, with the right edge of each and the width of the whole
// scrolling content; the offset that brings a day to the viewport's right
// edge, and the day the viewer is looking at (the rightmost slot wholly in
// view, found by binary search since it runs on every scroll sample).

#include "core/foundation/Timestamp.h"

#include <optional>
#include <vector>

namespace velmora {

struct HistoryRailSlot {
  // The first day's start; also the slot's identity.
  Timestamp start;
  // None for a single day; for a gap, the start of its last day.
  std::optional<Timestamp> end;

  friend bool operator==(const HistoryRailSlot&, const HistoryRailSlot&) = default;
};

struct HistoryRailLayout {
  static constexpr double kMargin = 24;
  static constexpr double kColumnWidth = 260;
  static constexpr double kGapWidth = 180;
  static constexpr double kSpacing = 12;
  static constexpr double kMinimumSlotHeight = 180;

  std::vector<HistoryRailSlot> slots;
  std::vector<double> rightEdges;
  double contentWidth = 2 * kMargin;

  HistoryRailLayout() = default;
  explicit HistoryRailLayout(std::vector<HistoryRailSlot> slots);

  // The scroll offset showing the slot that starts at `day` at the
  // viewport's right edge; a day that starts no slot shows the newest end.
  double offsetFor(Timestamp day, double width) const;
  // The start of the rightmost slot wholly in view (one point of tolerance).
  std::optional<Timestamp> visibleDay(double offset, double width) const;
  // The slot index holding `day` (a day inside a gap finds the gap).
  std::optional<std::size_t> slotHolding(Timestamp day) const;

  // Slot height for a rail area `areaHeight` tall, and how many entry rows
  // of 80 points fit in a column of that height.
  static double slotHeight(double areaHeight);
  static int rowsThatFit(double slotHeight);
};

} // namespace velmora

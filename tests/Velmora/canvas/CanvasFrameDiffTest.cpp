// The rectangles a canvas frame draws again: what appeared, went, moved or
// changed its look, found in step or out of order.
#include "Velmora/canvas/CanvasFrameDiff.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

CanvasFrameItem item(std::size_t key, double x, std::size_t look = 0) {
  return {key, QRectF(x, 0, 10, 10), look};
}

bool covers(const std::vector<QRectF>& rects, const QRectF& rect) {
  return std::ranges::any_of(rects, [&](const QRectF& r) { return r.contains(rect); });
}

TEST(CanvasFrameDiff, TheSameThingsDrawnAlikeLeaveNothingStaleInOrderOrNot) {
  const CanvasFrameItems frame{item(1, 0), item(2, 20), item(3, 40)};
  EXPECT_TRUE(CanvasFrameDiff::stale(frame, frame).empty());
  EXPECT_TRUE(CanvasFrameDiff::stale({}, {}).empty());
  // Another order of the same things (the order itself is part of a look
  // where it matters, so the keys alone decide here).
  EXPECT_TRUE(CanvasFrameDiff::stale(frame, {item(3, 40), item(1, 0), item(2, 20)}).empty());
}

TEST(CanvasFrameDiff, AChangeMakesItsOldAndNewPlacesStaleAndNothingElse) {
  const CanvasFrameItems before{item(1, 0), item(2, 20), item(3, 40)};
  struct Case {
    const char* name;
    CanvasFrameItems after;
    std::vector<QRectF> stale;
  };
  const Case cases[] = {
      {"moved", {item(1, 0), item(2, 100), item(3, 40)}, {QRectF(20, 0, 10, 10), QRectF(100, 0, 10, 10)}},
      {"looks different", {item(1, 0), item(2, 20, 7), item(3, 40)}, {QRectF(20, 0, 10, 10)}},
      {"gone", {item(1, 0), item(3, 40)}, {QRectF(20, 0, 10, 10)}},
      {"new at the end", {item(1, 0), item(2, 20), item(3, 40), item(4, 60)}, {QRectF(60, 0, 10, 10)}},
      {"new in the middle", {item(1, 0), item(4, 60), item(2, 20), item(3, 40)}, {QRectF(60, 0, 10, 10)}},
      {"drawn twice", {item(1, 0), item(2, 20), item(3, 40), item(3, 80)}, {QRectF(80, 0, 10, 10)}},
  };
  for (const Case& c : cases) {
    const std::vector<QRectF> stale = CanvasFrameDiff::stale(before, c.after);
    for (const QRectF& rect : c.stale) EXPECT_TRUE(covers(stale, rect)) << c.name;
    // Nothing unchanged is drawn again.
    for (const QRectF& rect : stale)
      EXPECT_TRUE(std::ranges::find(c.stale, rect) != c.stale.end()) << c.name << " " << rect.x();
  }
}

TEST(CanvasFrameDiff, EverythingOfTheFirstFrameIsNew) {
  const std::vector<QRectF> stale = CanvasFrameDiff::stale({}, {item(1, 0), item(2, 20)});
  EXPECT_EQ(stale.size(), 2u);
  EXPECT_TRUE(covers(stale, QRectF(20, 0, 10, 10)));
}

} // namespace
} // namespace velmora

#include "Velmora/links/LinkHoverRegion.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct HoverCase {
  const char* what;
  QPointF point;
  bool contained;
};

// A link on one line at (100, 100)–(160, 118); the panel hangs 6 points
// below it, sharing its left edge.
LinkHoverRegion belowTheLink() {
  LinkHoverRegion region;
  region.links = {QRectF(100, 100, 60, 18)};
  region.anchor = QRectF(100, 100, 60, 18);
  region.panel = QRectF(100, 124, 340, 102);
  return region;
}

TEST(LinkHoverRegion, KeepsTheLinkThePanelAndTheBridgeBetweenThem) {
  const LinkHoverRegion region = belowTheLink();
  const HoverCase cases[] = {
      {"inside the panel", {300, 200}, true},
      {"inside the link", {130, 110}, true},
      {"in the gap straight below the link", {130, 121}, true},
      {"level with the gap, far to the side", {600, 121}, false},
      {"2 points left of the shared edge at the anchor's mid-height", {98, 109}, true},
      {"4 points left of the shared edge", {96, 109}, false},
      {"above the link", {130, 90}, false},
      {"in the gap to the right of the link above the panel", {300, 121}, true},
  };
  for (const HoverCase& c : cases) EXPECT_EQ(region.contains(c.point), c.contained) << c.what;
}

TEST(LinkHoverRegion, EveryLineOfAWrappedLinkCounts) {
  LinkHoverRegion region = belowTheLink();
  region.links = {QRectF(400, 80, 100, 18), QRectF(100, 100, 60, 18)};
  EXPECT_TRUE(region.contains({450, 90}));
  EXPECT_FALSE(region.contains({450, 70}));
}

TEST(LinkHoverRegion, AnAnchorInsideThePanelLeavesThePanelGrownByTheMargins) {
  LinkHoverRegion region;
  region.anchor = QRectF(150, 150, 20, 10);
  region.panel = QRectF(100, 100, 200, 100);
  EXPECT_TRUE(region.contains({98, 150}));
  EXPECT_TRUE(region.contains({150, 201.5}));
  EXPECT_FALSE(region.contains({96, 150}));
  EXPECT_FALSE(region.contains({150, 203}));
}

} // namespace
} // namespace velmora

// Where the writing sits on an editor's page.
#include "Velmora/editor/document/PageGeometry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PageGeometry, CentresAWritingColumnOfAtMost724Points) {
  struct Case {
    const char* name;
    PageOptions options;
    double width;
    double inset, gutter, writing;
  };
  // Above 820 points the spare width is split evenly: (1000 - 724) / 2 = 138. Below it the margins
  // stay at 48 and the column shrinks: 700 - 96 = 604. The compact page gives 300 - 24 - 44 = 232.
  // At 100 points only 4 would be left, so the column is held at 80.
  const Case cases[] = {
      {"wide page", {}, 1000, 138, 138, 724},         {"exactly 820", {}, 820, 48, 48, 724},
      {"narrow page", {}, 700, 48, 48, 604},          {"compact", {true, false, 16}, 300, 24, 44, 232},
      {"task row", {false, true, 0}, 300, 0, 0, 300}, {"tiny", {}, 100, 48, 48, 80},
  };
  for (const Case& c : cases) {
    const PageGeometry geometry = pageGeometry(c.options, c.width);
    EXPECT_EQ(geometry.horizontalInset, c.inset) << c.name;
    EXPECT_EQ(geometry.gutter, c.gutter) << c.name;
    EXPECT_EQ(geometry.writingWidth, c.writing) << c.name;
    EXPECT_FALSE(geometry.horizontalScroller) << c.name;
    EXPECT_EQ(geometry.documentWidth, c.width) << c.name;
    EXPECT_EQ(geometry.verticalInset, c.options.topInset) << c.name;
  }
}

TEST(PageGeometry, AWideTableWidensTheDocument) {
  const PageGeometry geometry = pageGeometry({}, 1000, 900);
  EXPECT_TRUE(geometry.horizontalScroller);
  // The two insets, the table and 24 more points come to 1200, which is wider than the 1000-point
  // page and so needs the scroller.
  EXPECT_EQ(geometry.documentWidth, 2 * 138 + 900 + 24);
  // Within a point of the column it still fits.
  EXPECT_FALSE(pageGeometry({}, 1000, 725).horizontalScroller);
  EXPECT_EQ(defaultTopInset(true), 16);
  EXPECT_EQ(defaultTopInset(false), 36);
}

} // namespace
} // namespace velmora

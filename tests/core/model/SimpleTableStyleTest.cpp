/*
 * Checks how a table style turns stored widths into column fractions, and how it is stored as
 * JSON. The width tests query styles built with fixed values, while the setter test reuses one
 * style, so each call must also replace what the previous one left. The JSON test covers missing,
 * null and malformed fields.
 */
#include "core/model/SimpleTableStyle.h"

#include "tests/core/model/RecordJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;
using velmora::testing::encodedKeys;

namespace {

using Widths = std::vector<double>;
// NaN compares false with both range limits, so a check that only looks for values too small or
// too large would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SimpleTableStyle, WidthsPreferUsablePointsThenFractionsThenEqualShares) {
  struct Case {
    const char* name;
    std::optional<Widths> fractions, points;
    int count;
    Widths expected;
  };
  // Points count only with one value per column, each from 40 to 2000 inclusive; one bad value
  // discards the whole list. Points 100 and 300 total 400, giving 0.25 and 0.75. Two fractions of
  // 1e308 add up to infinity, so equal shares are used.
  const Case cases[] = {
      {"points", Widths{1, 1}, Widths{100, 300}, 2, {0.25, 0.75}},
      {"bounds are usable", std::nullopt, Widths{40, 2000, 40}, 3, {40.0 / 2080, 2000.0 / 2080, 40.0 / 2080}},
      {"point below range", Widths{3, 1}, Widths{39.9, 300}, 2, {0.75, 0.25}},
      {"point above range", std::nullopt, Widths{2000.5, 300}, 2, {0.5, 0.5}},
      {"point not finite", Widths{1, 3}, Widths{kNaN, 300}, 2, {0.25, 0.75}},
      {"point count differs", Widths{1, 1, 2}, Widths{100, 100}, 3, {0.25, 0.25, 0.5}},
      {"zero fraction", Widths{0, 1}, std::nullopt, 2, {0.5, 0.5}},
      {"negative fraction", Widths{-1, 3}, std::nullopt, 2, {0.5, 0.5}},
      {"fraction count differs", Widths{1, 1}, std::nullopt, 4, {0.25, 0.25, 0.25, 0.25}},
      {"sum overflows", Widths{1e308, 1e308}, std::nullopt, 2, {0.5, 0.5}},
      {"no columns", Widths{}, std::nullopt, 0, {}},
      {"negative count", std::nullopt, std::nullopt, -1, {}},
  };
  for (const Case& c : cases) {
    const SimpleTableStyle style{true, false, c.fractions, c.points};
    const Widths widths = style.widths(c.count);
    // Stops the test before the loop could index past the shorter list.
    ASSERT_EQ(widths.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_DOUBLE_EQ(widths[i], c.expected[i]) << c.name;
  }
}

TEST(SimpleTableStyle, ValidPointWidthsNeedOneUsableValuePerColumn) {
  const SimpleTableStyle usable{true, false, std::nullopt, Widths{40, 2000}};
  EXPECT_EQ(usable.validPointWidths(2), (Widths{40, 2000}));
  EXPECT_FALSE(usable.validPointWidths(3));
  EXPECT_FALSE((SimpleTableStyle{true, false, std::nullopt, Widths{39.9, 300}}.validPointWidths(2)));
  EXPECT_FALSE(SimpleTableStyle{}.validPointWidths(2));
}

TEST(SimpleTableStyle, SetPointWidthsStoresPointsAndMatchingFractions) {
  SimpleTableStyle style;
  style.setPointWidths({100, 300});
  EXPECT_EQ(style.columnPointWidths, (Widths{100, 300}));
  EXPECT_EQ(style.columnWidths, (Widths{0.25, 0.75}));
  style.setPointWidths({10, 5000}); // stored unchecked
  EXPECT_EQ(style.columnPointWidths, (Widths{10, 5000}));
  // The empty list is kept as a present value, but the fractions from the previous call are
  // cleared.
  style.setPointWidths({});
  EXPECT_EQ(style.columnPointWidths, Widths{});
  EXPECT_FALSE(style.columnWidths);
  // A total of zero cannot be divided by, so no fractions result.
  style.setPointWidths({0, 0});
  EXPECT_FALSE(style.columnWidths);
}

TEST(SimpleTableStyleJson, FlagsAreRequiredAndWidthListsOptional) {
  const SimpleTableStyle standard;
  EXPECT_TRUE(standard.headerRow);
  EXPECT_FALSE(standard.headerColumn);
  // Absent width lists are left out of the object instead of being written as null, though null is
  // accepted when reading.
  EXPECT_EQ(encodedKeys(standard), (QStringList{"headerColumn", "headerRow"}));
  EXPECT_EQ(decodeJson<SimpleTableStyle>(R"({"headerRow":true,"headerColumn":false,"columnWidths":null})"), standard);
  const SimpleTableStyle full{false, true, Widths{0.5, 0.5}, Widths{120.5, 80}};
  EXPECT_EQ(decodeJson<SimpleTableStyle>(*encodeJson(full)), full);
  for (const char* json : {R"({"headerRow":true})", R"({"headerColumn":true})",
                           R"({"headerRow":true,"headerColumn":false,"columnWidths":[1,"2"]})"})
    EXPECT_FALSE(decodeJson<SimpleTableStyle>(json)) << json;
  // JSON has no number for NaN, so encoding must report failure.
  EXPECT_FALSE(encodeJson(SimpleTableStyle{true, false, Widths{kNaN}, std::nullopt}));
}

} // namespace

/*
 * Tests positions that order blocks: lists of digits from 0 to 65535, compared digit by digit,
 * which can be extended to fit a new one between two neighbours. `between` makes a single position
 * and `spaced` a whole run, each taking null for an open end. Tables fix the exact results, and
 * seeded random runs check the rules that hold for arbitrary bounds: strict order, validity and
 * limited length.
 */
#include "core/sync/SyncPosition.h"

#include <gtest/gtest.h>

#include <random>

using namespace velmora;

namespace {

SyncPosition pos(std::initializer_list<std::int64_t> digits) {
  return SyncPosition{digits};
}

TEST(SyncPosition, Between) {
  struct Case {
    std::optional<SyncPosition> lower, upper;
    SyncPosition expected;
  };
  // The result is the middle of the first digit with room, an open upper end counting as 65536:
  // above 32768 that is (32768 + 65536) / 2 = 49152. Where neighbours leave no room the lower
  // digit is kept and 32768 follows, as between 5 and 6. Between {5} and {5, 1} a 0 has to be kept
  // as well, since the next digit must stay below 1.
  const Case cases[] = {
      {std::nullopt, std::nullopt, pos({32768})},
      {pos({32768}), std::nullopt, pos({49152})},
      {std::nullopt, pos({32768}), pos({16384})},
      {pos({65535}), std::nullopt, pos({65535, 32768})},
      {pos({5}), pos({6}), pos({5, 32768})},
      {pos({3, 100}), pos({3, 102}), pos({3, 101})},
      {pos({3, 100}), pos({3, 101}), pos({3, 100, 32768})},
      {pos({5}), pos({5, 1}), pos({5, 0, 32768})},
  };
  for (const Case& c : cases) {
    const SyncPosition made = SyncPosition::between(c.lower ? &*c.lower : nullptr, c.upper ? &*c.upper : nullptr);
    EXPECT_EQ(made, c.expected) << ::testing::PrintToString(c.expected.digits);
    EXPECT_TRUE(made.isValid());
  }
}

// Each append halves the distance to 65536: 32768 after the first position, then 16384, down to 1
// at the sixteenth, which is 65535.
TEST(SyncPosition, AppendingGrowsADigitAboutEverySixteenSteps) {
  std::vector<SyncPosition> run{SyncPosition::between(nullptr, nullptr)};
  while (run.back().digits.size() == 1) run.push_back(SyncPosition::between(&run.back(), nullptr));
  EXPECT_EQ(run[0], pos({32768}));
  EXPECT_EQ(run[1], pos({49152}));
  EXPECT_EQ(run[2], pos({57344}));
  EXPECT_EQ(run[3], pos({61440}));
  EXPECT_EQ(run.size(), 17u); // the seventeenth needs a second digit
  for (std::size_t i = 1; i < run.size(); ++i) EXPECT_LT(run[i - 1], run[i]);
}

TEST(SyncPosition, OrderIsLexicographicOnTheDigits) {
  // A list sorts before any longer list that starts with it.
  EXPECT_LT(pos({5}), pos({5, 0, 32768}));
  EXPECT_LT(pos({5, 0, 32768}), pos({5, 1}));
  EXPECT_LT(pos({4, 65535}), pos({5}));
  EXPECT_NE(pos({5}), pos({5, 0}));
  EXPECT_FALSE(pos({5}) < pos({5}));
}

TEST(SyncPosition, Validity) {
  EXPECT_FALSE(pos({}).isValid());
  EXPECT_FALSE(pos({0}).isValid());
  // A last digit of 0 is refused because nothing fits between {5} and {5, 0}; with such bounds
  // `between` could not keep its promise.
  EXPECT_FALSE(pos({5, 0}).isValid());
  EXPECT_TRUE(pos({0, 1}).isValid());
  EXPECT_TRUE(pos({65535}).isValid());
  EXPECT_FALSE(pos({65536}).isValid());
  EXPECT_FALSE(pos({-1}).isValid());
  // 1024 digits is the longest valid position.
  EXPECT_TRUE(SyncPosition{std::vector<std::int64_t>(1024, 1)}.isValid());
  EXPECT_FALSE(SyncPosition{std::vector<std::int64_t>(1025, 1)}.isValid());
}

TEST(SyncPosition, JsonForm) {
  EXPECT_EQ(encodeJson(pos({4, 65535})).value(), QByteArray(R"({"digits":[4,65535]})"));
  EXPECT_EQ(decodeJson<SyncPosition>(R"({"digits":[4,65535]})").value(), pos({4, 65535}));
  EXPECT_FALSE(decodeJson<SyncPosition>("{}"));
  EXPECT_FALSE(decodeJson<SyncPosition>(R"({"digits":[1.5]})"));
}

// A random valid position, short or long, with digits near the edges often.
SyncPosition randomPosition(std::mt19937_64& random) {
  // Both ends and the middle of the digit range, where neighbours are adjacent or a digit has no
  // room left.
  static constexpr std::int64_t kEdges[] = {0, 1, 2, 32767, 32768, 65534, 65535};
  SyncPosition p;
  const std::size_t length = 1 + random() % 5;
  for (std::size_t i = 0; i < length; ++i)
    p.digits.push_back(random() % 2 ? kEdges[random() % std::size(kEdges)]
                                    : static_cast<std::int64_t>(random() % 65536));
  // Replaced by a value from 1 to 65535, since a position may not end in 0.
  if (p.digits.back() == 0) p.digits.back() = 1 + static_cast<std::int64_t>(random() % 65535);
  return p;
}

TEST(SyncPosition, BetweenLiesBetweenOrderedBounds) {
  // A fixed seed makes a failing step repeatable.
  std::mt19937_64 random(41);
  for (int step = 0; step < 20000; ++step) {
    SyncPosition a = randomPosition(random);
    SyncPosition b = randomPosition(random);
    if (a == b) continue;
    if (b < a) std::swap(a, b);
    const SyncPosition made = SyncPosition::between(&a, &b);
    ASSERT_TRUE(a < made && made < b) << ::testing::PrintToString(a.digits) << ::testing::PrintToString(b.digits);
    ASSERT_TRUE(made.isValid());
    // One digit more than the longer bound is enough: {5} and {5, 1} give {5, 0, 32768}, three
    // digits for a longest of two.
    ASSERT_LE(made.digits.size(), std::max(a.digits.size(), b.digits.size()) + 1);
    ASSERT_LT(a, SyncPosition::between(&a, nullptr));
    ASSERT_LT(SyncPosition::between(nullptr, &b), b);
  }
}

TEST(SyncPosition, SpacedRunsUseTheShortestLengthThatHoldsThem) {
  // Three positions cut the range into four parts of 65536 / 4 = 16384. Between 5 and 6 no single
  // digit is free, so the same split is made in the second digit.
  EXPECT_EQ(SyncPosition::spaced(nullptr, nullptr, 3), (std::vector{pos({16384}), pos({32768}), pos({49152})}));
  const SyncPosition five = pos({5});
  const SyncPosition six = pos({6});
  EXPECT_EQ(SyncPosition::spaced(&five, &six, 3), (std::vector{pos({5, 16384}), pos({5, 32768}), pos({5, 49152})}));
  EXPECT_TRUE(SyncPosition::spaced(&five, &six, 0).empty());

  // 65,535 one-digit positions exist; one more needs two digits for some.
  const auto full = SyncPosition::spaced(nullptr, nullptr, 65535);
  EXPECT_EQ(full.front(), pos({1}));
  EXPECT_EQ(full.back(), pos({65535}));
  const auto more = SyncPosition::spaced(nullptr, nullptr, 65536);
  EXPECT_EQ(std::max_element(more.begin(), more.end(),
                             [](const auto& x, const auto& y) { return x.digits.size() < y.digits.size(); })
                ->digits.size(),
            2u);
}

TEST(SyncPosition, SpacedRunsLieStrictlyBetweenTheirBounds) {
  std::mt19937_64 random(4141);
  for (int step = 0; step < 3000; ++step) {
    SyncPosition a = randomPosition(random);
    SyncPosition b = randomPosition(random);
    if (a == b) continue;
    if (b < a) std::swap(a, b);
    // Every tenth step may ask for up to 70000 positions, past what one digit can hold; the others
    // stay small to keep the test quick. The count is at least 1, so front and back exist.
    const std::size_t count = 1 + random() % (step % 10 == 0 ? 70000 : 40);
    const bool hasLower = random() % 4 != 0;
    const bool hasUpper = random() % 4 != 0;
    const auto run = SyncPosition::spaced(hasLower ? &a : nullptr, hasUpper ? &b : nullptr, count);
    ASSERT_EQ(run.size(), count);
    const std::size_t longest = std::max(a.digits.size(), b.digits.size());
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(run[i].isValid());
      // More than 65535 positions may need a second extra digit: between {5} and {6} one more
      // digit gives 65535 places, so 70000 need some with three digits.
      ASSERT_LE(run[i].digits.size(), longest + 1 + (count > 65535 ? 1 : 0));
      if (i > 0) {
        ASSERT_LT(run[i - 1], run[i]);
      }
    }
    // The run is already known to rise, so comparing its first and last positions with the bounds
    // covers the rest.
    if (hasLower) {
      ASSERT_LT(a, run.front());
    }
    if (hasUpper) {
      ASSERT_LT(run.back(), b);
    }
  }
}

} // namespace

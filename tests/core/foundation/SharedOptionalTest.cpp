/*
 * Checks a copy-on-write optional against std::optional in reading, equality and copying. Where
 * the two can be compared, std::optional supplies the expected answer. Sharing is observed through
 * sharesWith and the address of the held value. Those addresses are read through std::as_const,
 * because access through a non-const handle counts as a write and may give the handle a node of
 * its own.
 */
#include "core/foundation/SharedOptional.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <vector>

using namespace velmora;

namespace {

using Texts = SharedOptional<std::vector<QString>>;

TEST(SharedOptionalTest, ReadsLikeAnOptional) {
  Texts none;
  EXPECT_FALSE(none.has_value());
  EXPECT_FALSE(none);
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(none.value_or(std::vector<QString>{QStringLiteral("x")}).size(), 1u);
  EXPECT_THROW((void)none.value(), std::bad_optional_access);
  EXPECT_EQ(std::optional<std::vector<QString>>(none), std::nullopt);

  Texts some = std::vector<QString>{QStringLiteral("a")};
  EXPECT_TRUE(some);
  EXPECT_EQ(some->front(), QStringLiteral("a"));
  EXPECT_EQ(std::optional<std::vector<QString>>(some), std::optional(std::vector<QString>{QStringLiteral("a")}));
  some.reset();
  EXPECT_EQ(some, none);
  // The arguments go to the vector's constructor, so (2, "b") gives two elements, here on a handle
  // that reset has just emptied.
  some.emplace(2, QStringLiteral("b"));
  EXPECT_EQ(some->size(), 2u);
  some = std::optional<std::vector<QString>>();
  EXPECT_FALSE(some);
}

// Equality as std::optional has it, whichever form stands on the other side.
TEST(SharedOptionalTest, ComparesByValue) {
  const std::vector<QString> a{QStringLiteral("a")}, b{QStringLiteral("b")};
  const std::optional<std::vector<QString>> noneOptional;
  struct Case {
    Texts left;
    std::optional<std::vector<QString>> right;
  };
  const Case cases[] = {{Texts(), std::nullopt}, {Texts(a), a}, {Texts(a), b}, {Texts(a), std::nullopt}, {Texts(), a}};
  for (const Case& c : cases) {
    // The expected result comes from std::optional's own operator, so the table needs no result
    // column: {a} against {b} gives false, two empties give true.
    const bool expected = c.left.toOptional() == c.right;
    EXPECT_EQ(c.left == c.right, expected);
    EXPECT_EQ(c.right == c.left, expected);
    EXPECT_EQ(c.left == Texts(c.right), expected);
    // The bare value can only be compared when the right side holds one; dereferencing an empty
    // std::optional is undefined.
    if (c.right) {
      EXPECT_EQ(c.left == *c.right, expected);
    }
  }
  EXPECT_FALSE(Texts() == a);
  EXPECT_TRUE(Texts() == noneOptional);
}

// Copies share one node until one of them is written through.
TEST(SharedOptionalTest, CopiesAreIndependentValues) {
  Texts original = std::vector<QString>{QStringLiteral("a")};
  Texts copy = original;
  EXPECT_TRUE(copy.sharesWith(original));
  // The arrow on a non-const handle is already a write, so copy leaves the shared node before
  // push_back runs.
  copy->push_back(QStringLiteral("b"));
  EXPECT_FALSE(copy.sharesWith(original));
  EXPECT_EQ(original->size(), 1u);
  EXPECT_EQ(copy->size(), 2u);

  // A handle alone with its node changes it in place.
  const auto* before = &*std::as_const(copy);
  (*copy)[0] = QStringLiteral("c");
  EXPECT_EQ(&*std::as_const(copy), before);

  // Moving a value out of a shared node leaves the other holder's intact.
  Texts third = original;
  std::vector<QString> taken = *std::move(third);
  // The handle ends up empty, unlike a std::optional, which still holds a moved-from value after
  // the same expression.
  EXPECT_FALSE(third);
  EXPECT_EQ(taken, *original);
  EXPECT_EQ(original->size(), 1u);
}

} // namespace

// The keyboard highlight of palettes: by id, stopping at both ends,
// falling back to the first row.
#include "Velmora/store/PaletteSelection.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

// One row is run twice from the same start: moved is the id after move with the offset, reconciled
// the id after reconcile, which takes no offset.
struct SelectionCase {
  const char* name;
  std::optional<QString> start;
  std::vector<QString> ids;
  std::int64_t offset;
  std::optional<QString> moved;
  std::optional<QString> reconciled;
};

TEST(PaletteSelection, MovesAndReconcilesByTheTable) {
  const std::vector<QString> five{"a", "b", "c", "d", "e"};
  // From b at index 1, adding this plainly would overflow, so the move has to stop at the end
  // without forming the sum.
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
  // From b at index 1, +10 stops at index 4, which is e. With no current row or a vanished one the
  // offset is ignored and the first row is taken. A duplicate counts as its first match: b is
  // found at index 1, so one down is c.
  const SelectionCase cases[] = {
      {"empty list", QString("a"), {}, 1, std::nullopt, std::nullopt},
      {"fresh, down", std::nullopt, {"a", "b", "c"}, 1, QString("a"), QString("a")},
      {"fresh, up", std::nullopt, {"a", "b", "c"}, -1, QString("a"), QString("a")},
      {"vanished row", QString("x"), five, 5, QString("a"), QString("a")},
      {"first, up", QString("a"), five, -1, QString("a"), QString("a")},
      {"last, down", QString("e"), five, 1, QString("e"), QString("e")},
      {"second, +10", QString("b"), five, 10, QString("e"), QString("b")},
      {"second, -10", QString("b"), five, -10, QString("a"), QString("b")},
      {"saturating +", QString("b"), five, kHuge, QString("e"), QString("b")},
      {"saturating -", QString("d"), five, -kHuge, QString("a"), QString("d")},
      {"moved in reload", QString("c"), {"c", "a", "b"}, 1, QString("a"), QString("c")},
      {"duplicate id", QString("b"), {"a", "b", "c", "b"}, 1, QString("c"), QString("b")},
  };
  for (const SelectionCase& test : cases) {
    // Each half gets its own selection, because move changes the id that reconcile would start
    // from.
    PaletteSelection moved{test.start};
    moved.move(test.offset, test.ids);
    EXPECT_EQ(moved.id, test.moved) << test.name;
    PaletteSelection reconciled{test.start};
    reconciled.reconcile(test.ids);
    EXPECT_EQ(reconciled.id, test.reconciled) << test.name;
  }
}

} // namespace
} // namespace velmora

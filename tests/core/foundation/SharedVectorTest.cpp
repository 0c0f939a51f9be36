/*
 * Checks a copy-on-write vector against a plain std::vector given the same rows. Fixed cases cover
 * reading and equality, a list of writing operations shows that none of them reaches the other
 * holder of a shared node, and a seeded random run applies the same edits to both kinds of vector.
 * In the random run the plain vector leads: it supplies the indices and the expected contents.
 */
#include "core/foundation/SharedVector.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using namespace velmora;

namespace {

using Rows = SharedVector<std::vector<QString>>;
using Plain = std::vector<std::vector<QString>>;

// An empty list, row({}), gives a row without cells, which still counts as a row of the table.
std::vector<QString> row(std::initializer_list<const char*> texts) {
  std::vector<QString> out;
  for (const char* text : texts) out.push_back(QString::fromLatin1(text));
  return out;
}

TEST(SharedVectorTest, ReadsLikeAVector) {
  const Rows none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none.begin(), none.end());
  EXPECT_TRUE(none.vector().empty());

  const Rows two = Plain{row({"a", "b"}), row({"c"})};
  EXPECT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1][0], QStringLiteral("c"));
  EXPECT_EQ(two.front().size(), 2u);
  EXPECT_EQ(two.back(), row({"c"}));
  EXPECT_EQ(std::distance(two.begin(), two.end()), 2);
  // Exercises the implicit conversion to the plain vector type, which lets a handle be passed
  // where a const vector is expected.
  const Plain& converted = two;
  EXPECT_EQ(converted, (Plain{row({"a", "b"}), row({"c"})}));
  EXPECT_TRUE(std::ranges::any_of(two, [](const std::vector<QString>& r) { return r.size() == 1; }));
}

// Equality is by contents: an emptied vector equals one that never held a row.
TEST(SharedVectorTest, ComparesByContents) {
  // Rows go away in two ways, by erase and by resize(0), since equality must not depend on how a
  // handle became empty.
  Rows emptied = Plain{row({"a"})};
  emptied.erase(emptied.begin());
  Rows resizedAway = Plain{row({"a"})};
  resizedAway.resize(0);
  struct Case {
    Rows left;
    Rows right;
    bool equal;
  };
  // In the last case the left side has two rows, the second without cells, and the right side has
  // one, so they differ.
  const Case cases[] = {
      {Rows(), Rows(), true},
      {Rows(), Rows(Plain{}), true},
      {emptied, Rows(), true},
      {resizedAway, Rows(), true},
      {Rows(Plain{row({"a"})}), Rows(Plain{row({"a"})}), true},
      {Rows(Plain{row({"a"})}), Rows(Plain{row({"b"})}), false},
      {Rows(Plain{row({"a"})}), Rows(), false},
      {Rows(Plain{row({"a"}), row({})}), Rows(Plain{row({"a"})}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.left == c.right, c.equal);
    EXPECT_EQ(c.right == c.left, c.equal);
    EXPECT_EQ(c.left == c.right.vector(), c.equal);
  }
}

// Copies share one node until one of them is written through, by whichever
// way of writing.
TEST(SharedVectorTest, CopiesAreIndependentValues) {
  const Plain start{row({"a", "b"}), row({"c", "d"})};
  // Each entry must really change the two starting rows, as resize(5) does by adding three empty
  // ones; otherwise the inequality check below fails. Iterators given to erase and insert come
  // from the same handle that is being written.
  const std::vector<std::function<void(Rows&)>> writes = {
      [](Rows& r) { r[0][0] = QStringLiteral("x"); },
      [](Rows& r) {
        for (auto& cells : r) cells.push_back(QStringLiteral("y"));
      },
      [](Rows& r) { r.push_back(row({"z"})); },
      [](Rows& r) { r.emplace_back(); },
      [](Rows& r) { r.resize(5); },
      [](Rows& r) { r.erase(r.begin()); },
      [](Rows& r) { r.insert(r.begin() + 1, row({"w"})); },
      [](Rows& r) { r.edit().pop_back(); },
      [](Rows& r) { r.back().clear(); },
      [](Rows& r) { r.clear(); },
      [](Rows& r) { r = {row({"q"})}; },
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    Rows original = start;
    Rows copy = original;
    EXPECT_TRUE(copy.sharesWith(original));
    // Built from the plain vector and not from original, so it shares no node with the pair under
    // test. The same write applied to it gives the contents expected of copy.
    Rows alone = start;
    writes[i](alone);
    writes[i](copy);
    EXPECT_EQ(original, start) << "write " << i;
    EXPECT_EQ(copy, alone.vector()) << "write " << i;
    // Guards against a write that does nothing: copy, alone and start would then all be equal and
    // the two checks above would pass.
    EXPECT_NE(copy, original) << "write " << i;
  }

  // A handle alone with its node changes it in place.
  Rows single = start;
  // Replacing a cell never grows the vector, so the address of the rows can only change if the
  // handle moved to another node.
  const auto* before = std::as_const(single).data();
  single[0][1] = QStringLiteral("e");
  EXPECT_EQ(std::as_const(single).data(), before);
}

// Random edits read the same as on a plain vector, with copies taken along
// the way keeping what they held.
TEST(SharedVectorTest, EditsReadAsThoseOfAPlainVector) {
  // A fixed seed makes the engine produce the same numbers on every run, so a failing step can be
  // reproduced with the same standard library.
  std::mt19937 random(7);
  Rows shared;
  Plain plain;
  std::vector<std::pair<Rows, Plain>> snapshots;
  for (int step = 0; step < 400; ++step) {
    // Draws from 0 to n - 1. n must not be 0, as the unsigned subtraction would wrap; hence the
    // empty checks in cases 1 and 2 and the + 1 in case 3.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    switch (pick(6)) {
    case 0:
      shared.push_back(row({"p"}));
      plain.push_back(row({"p"}));
      break;
    case 1:
      if (!plain.empty()) {
        const std::size_t at = pick(plain.size());
        shared.erase(shared.begin() + at);
        plain.erase(plain.begin() + std::ptrdiff_t(at));
      }
      break;
    case 2:
      if (!plain.empty()) {
        const std::size_t at = pick(plain.size());
        shared[at].push_back(QString::number(step));
        plain[at].push_back(QString::number(step));
      }
      break;
    case 3: {
      // The position may equal the size, which inserts at the end: with three rows, pick(4) gives
      // 0 to 3.
      const std::size_t at = pick(plain.size() + 1);
      shared.insert(shared.begin() + at, row({"i"}));
      plain.insert(plain.begin() + std::ptrdiff_t(at), row({"i"}));
      break;
    }
    // The kept handle shares storage with shared, so later edits have to detach first; the plain
    // copy records what it must still hold.
    case 4: snapshots.emplace_back(shared, plain); break;
    case 5: {
      // Sizes 0 to 3 both cut the vectors short and pad them with empty rows, and bring them back
      // to empty now and then.
      const std::size_t size = pick(4);
      shared.resize(size);
      plain.resize(size);
      break;
    }
    }
    // Stops at the first difference, because later steps take their indices from plain and could
    // run past the end of a shorter shared.
    ASSERT_EQ(shared, plain) << "step " << step;
  }
  // Compared only after all the steps, so a write that leaked into a kept handle at any point
  // shows here.
  for (const auto& [kept, expected] : snapshots) EXPECT_EQ(kept, expected);
}

} // namespace

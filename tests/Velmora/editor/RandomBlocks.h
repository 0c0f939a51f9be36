/*
 * Builds block lists and changed copies of them, drawing every choice from one seeded generator
 * held by the object. A test takes a list, passes it to the editing method, and can compare the
 * two, since the edit works on its own copy. Each draw moves the generator on, so the results
 * depend on the order of calls as well as on the seed. A counter names new blocks, so IDs from one
 * maker do not repeat even across several lists. Edits may leave cells or text from a block's
 * earlier kind in place.
 */
#pragma once
// Random lists of every kind of block, and random edits of them, for the
// property tests of the editor text: the same seed always gives the same
// lists.

#include "EditorTestSupport.h"

#include "core/foundation/RawStrings.h"

#include <random>
#include <vector>

namespace velmora::testing {

// Random lists of every kind of block, and random edits of them.
class ListMaker {
public:
  explicit ListMaker(unsigned seed) : random_(seed) {}

  std::vector<Block> list() {
    std::vector<Block> blocks;
    const int count = 1 + pick(12);
    for (int i = 0; i < count; ++i) blocks.push_back(fresh());
    return blocks;
  }

  std::vector<Block> edited(std::vector<Block> blocks) {
    const int edits = 1 + pick(3);
    for (int e = 0; e < edits; ++e) {
      const auto size = static_cast<int>(blocks.size());
      // An empty list gets 0, since nothing can be drawn below zero. Each case that uses this
      // index checks the size first.
      const int at = size == 0 ? 0 : pick(size);
      switch (pick(9)) {
      // Drawing below size + 1 allows a place after the last block.
      case 0: blocks.insert(blocks.begin() + (size == 0 ? 0 : pick(size + 1)), fresh()); break;
      case 1:
        if (size > 0) blocks.erase(blocks.begin() + at);
        break;
      case 2:
        if (size > 1) {
          Block moved = blocks[static_cast<std::size_t>(at)];
          blocks.erase(blocks.begin() + at);
          // One block has just been removed, so drawing below the old size covers every gap, the
          // end included. With 3 blocks, 2 remain and the places are 0, 1 and 2.
          blocks.insert(blocks.begin() + pick(size), moved);
        }
        break;
      case 3:
        if (size > 0) retext(blocks[static_cast<std::size_t>(at)]);
        break;
      case 4:
        // Only the kind changes; text, marks, cells and indent stay as they were.
        if (size > 0) blocks[static_cast<std::size_t>(at)].kind = kind();
        break;
      case 5:
        if (size > 0) blocks[static_cast<std::size_t>(at)].checked = !blocks[static_cast<std::size_t>(at)].checked;
        break;
      case 6:
        if (size > 0) blocks[static_cast<std::size_t>(at)].indent = pick(3);
        break;
      case 7:
        if (size > 0) {
          Block& table = blocks[static_cast<std::size_t>(at)];
          table.kind = BlockKind::table;
          table.cells = cells();
        }
        break;
      default:
        if (size > 0) {
          Block& heading = blocks[static_cast<std::size_t>(at)];
          heading.kind = BlockKind::heading2;
          retext(heading);
        }
      }
    }
    return blocks;
  }

private:
  // Gives 0 up to below - 1. The bound must be positive, as the remainder by zero is undefined.
  int pick(int below) { return static_cast<int>(random_() % static_cast<unsigned>(below)); }

  BlockKind kind() {
    static constexpr auto kinds = allCases<BlockKind>();
    return kinds[static_cast<std::size_t>(pick(static_cast<int>(kinds.size())))];
  }

  QString words() {
    static const char* pieces[] = {"a", "bc", "déf", "👍🏻", "e\u0301", "x y", "", "\u2028", "long words here"};
    QString text;
    const int count = pick(4);
    // The 9 must match the number of pieces. Between none and three are joined, so the text may be
    // empty.
    for (int i = 0; i < count; ++i) text += QString::fromUtf8(pieces[pick(9)]);
    return text;
  }

  // A table may have no rows, and each row draws its own length of one to three cells, so rows can
  // be uneven.
  std::vector<std::vector<QString>> cells() {
    std::vector<std::vector<QString>> rows(static_cast<std::size_t>(pick(3)));
    for (auto& row : rows) {
      row.resize(static_cast<std::size_t>(1 + pick(3)));
      for (QString& cell : row) cell = words();
    }
    return rows;
  }

  void retext(Block& block) {
    if (block.kind == BlockKind::table) {
      block.cells = cells();
      return;
    }
    if (pick(2) == 0 && !block.text.isEmpty()) {
      // The index counts UTF-16 units and stops before the end, so the letter is never appended
      // and may land inside an emoji.
      block.text.insert(pick(static_cast<int>(block.text.size())), u'z');
    } else {
      block.text = words();
    }
    // Old marks go because their offsets belong to the earlier text.
    block.marks.clear();
    if (!block.text.isEmpty() && pick(2) == 0) block.marks.push_back(TextMark{.start = 0, .length = 1, .bold = true});
  }

  Block fresh() {
    Block made = block(QStringLiteral("B%1").arg(++made_), kind(), words());
    if (made.kind == BlockKind::table) made.cells = cells();
    if (made.kind == BlockKind::todo && pick(2) == 0) {
      made.text += QChar(0xFFFC);
      // The mark covers just the placeholder appended above: "bc" grows to length 3 and the mark
      // starts at 2.
      TextMark chip{.start = made.text.size() - 1, .length = 1};
      chip.dateMention =
          DateMention{QStringLiteral("D%1").arg(made_), Timestamp{700000000}, false, QStringLiteral("UTC")};
      made.marks.push_back(chip);
    }
    if (made.kind == BlockKind::code && pick(2) == 0) made.text.clear();
    made.checked = pick(4) == 0;
    return made;
  }

  std::mt19937 random_;
  int made_ = 0;
};

} // namespace velmora::testing

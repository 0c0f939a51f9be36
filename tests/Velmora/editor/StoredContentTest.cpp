// Whether an editor shows what the library stores: the guard of every block
// action.
#include "Velmora/editor/document/StoredContent.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/model/Trash.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

Block text(const QString& id, const QString& words) {
  return Block::make(id, BlockKind::paragraph, words);
}

TEST(StoredContent, AThoughtShowsItsReadableBlocksOrOnePlaceholder) {
  Collection library;
  const ContentRef thought = addThought(library, "T", {text("A", "a"), text("B", "b"), text("C", "c")}, Timestamp{1});
  const ContentRef empty = addThought(library, "E", {}, Timestamp{1});
  trashBlock(library, "C", Timestamp{2});

  EXPECT_TRUE(showsStoredContent(library, thought, std::vector{text("A", "a"), text("B", "b")}));
  EXPECT_FALSE(showsStoredContent(library, thought, std::vector{text("A", "a"), text("B", "b"), text("C", "c")}))
      << "a block in the Trash is not shown";
  EXPECT_FALSE(showsStoredContent(library, thought, std::vector{text("A", "a"), text("B", "changed")}));
  EXPECT_FALSE(showsStoredContent(library, thought, std::vector{text("B", "b"), text("A", "a")}));
  EXPECT_FALSE(showsStoredContent(library, thought, std::vector{text("A", "a")}));

  EXPECT_TRUE(showsStoredContent(library, empty, std::vector{text("NEW", "")}));
  EXPECT_FALSE(showsStoredContent(library, empty, std::vector{text("NEW", "typed")}));
  EXPECT_FALSE(showsStoredContent(library, empty, std::vector{text("X", ""), text("Y", "")}));

  Thought trashed = *library.thoughts.find(thought.rawID);
  trashed.trashed = Timestamp{3};
  library.thoughts.set(trashed.id, trashed);
  EXPECT_FALSE(showsStoredContent(library, thought, std::vector{text("A", "a"), text("B", "b")}))
      << "unavailable writing";
}

TEST(StoredContent, ABlockShowsItselfAndTheBlocksTypedAfterItInOrder) {
  Collection library;
  addThought(library, "T", {text("A", "a"), text("B", "b"), text("C", "c"), text("D", "d")}, Timestamp{1});
  const ContentRef block = ContentRef::block("B");
  EXPECT_TRUE(showsStoredContent(library, block, std::vector{text("B", "b")}));
  EXPECT_FALSE(showsStoredContent(library, block, std::vector{text("C", "c")}));
  EXPECT_TRUE(showsStoredContent(library, block, std::vector{text("B", "b"), text("D", "d")}));
  EXPECT_FALSE(showsStoredContent(library, block, std::vector{text("D", "d"), text("B", "b")}));
  EXPECT_FALSE(showsStoredContent(library, block, std::vector{text("B", "b"), text("X", "x")}));
  EXPECT_TRUE(showsStoredContent(library, block, std::vector<Block>{}));
  trashBlock(library, "D", Timestamp{2});
  EXPECT_FALSE(showsStoredContent(library, block, std::vector{text("B", "b"), text("D", "d")}));
}

// The kept check answers as the whole comparison after every step of a
// random mix of the editor's own edits (told or not) and the library's
// changes: shown blocks, listed blocks that are not shown, the Trash, the
// thought's list and its availability, and other thoughts.
TEST(StoredContent, TheKeptCheckAnswersAsTheWholeComparison) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Collection library;
    std::vector<Block> listed;
    for (int i = 0; i < 8; ++i) listed.push_back(text(QStringLiteral("T%1").arg(i), QStringLiteral("t%1").arg(i)));
    const ContentRef thought = addThought(library, "T", listed, Timestamp{1});
    addThought(library, "U", {text("U0", "u"), text("U1", "v")}, Timestamp{1});
    std::vector<Block> shown = content(library, thought);
    std::uint64_t generation = 1;
    StoredContentCheck check;
    const auto listedID = [&] { return QStringLiteral("T%1").arg(pick(8)); };
    for (int step = 0; step < 80; ++step) {
      switch (pick(11)) {
      case 0:
      case 1: { // the editor types into a shown block, told, and mostly persists it
        if (shown.empty()) break;
        Block& block = shown[static_cast<std::size_t>(pick(static_cast<int>(shown.size())))];
        block.text += QStringLiteral("x");
        check.noteEdited(block.id, ++generation);
        if (pick(4) != 0) library.blocks.set(block.id, block);
        break;
      }
      case 2: // the editor's list changes some other way: shown again from the library
        shown = content(library, thought);
        if (pick(3) == 0 && !shown.empty()) shown.pop_back();
        ++generation;
        break;
      case 3: { // a listed block changes in the library
        const QString id = listedID();
        if (const Block* stored = library.blocks.find(id)) {
          Block changed = *stored;
          changed.text += QStringLiteral("y");
          library.blocks.set(id, changed);
        }
        break;
      }
      case 4: { // a listed block goes into or out of the Trash
        const QString id = listedID();
        if (!library.trashBlocks.remove(id)) library.trashBlocks.set(id, Timestamp{2});
        break;
      }
      case 5: { // a listed block goes missing or comes back
        const QString id = listedID();
        if (!library.blocks.remove(id)) library.blocks.set(id, text(id, QStringLiteral("back")));
        break;
      }
      case 6: { // the thought's list is reordered, or only its title changes
        Thought record = *library.thoughts.find(thought.rawID);
        if (pick(2) == 0)
          std::swap(record.blocks[static_cast<std::size_t>(pick(8))], record.blocks[static_cast<std::size_t>(pick(8))]);
        else
          record.title = QStringLiteral("title %1").arg(step);
        library.thoughts.set(record.id, record);
        break;
      }
      case 7: { // the thought goes into or out of the Trash
        Thought record = *library.thoughts.find(thought.rawID);
        record.trashed = record.trashed ? std::nullopt : std::optional(Timestamp{3});
        library.thoughts.set(record.id, record);
        break;
      }
      case 8: { // another thought's block changes
        Block other = *library.blocks.find(QStringLiteral("U0"));
        other.text += QStringLiteral("z");
        library.blocks.set(other.id, other);
        break;
      }
      case 9: { // a shown block changes in the editor without a word
        if (shown.empty()) break;
        shown[static_cast<std::size_t>(pick(static_cast<int>(shown.size())))].text += QStringLiteral("w");
        ++generation;
        break;
      }
      default: // the library catches up with the editor
        for (const Block& block : shown) library.blocks.set(block.id, block);
        break;
      }
      ASSERT_EQ(check.shows(library, thought, shown, generation), showsStoredContent(library, thought, shown))
          << "seed " << seed << ", step " << step;
    }
  }
}

} // namespace
} // namespace velmora

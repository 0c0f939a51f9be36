// Whether an editor shows what the library stores: the guard of every block
// action.
#include "Velmora/editor/StoredContent.h"

#include "core/model/ContentReplacement.h"
#include "core/model/Trash.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

Block text(const QString& id, const QString& words) { return Block::make(id, BlockKind::paragraph, words); }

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

} // namespace
} // namespace velmora

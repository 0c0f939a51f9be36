/*
 * Runs updateExistingWriting on a small hand-built library and checks which edits it accepts, what
 * the resulting history entry holds and what it writes to the library. Most of the work is a
 * table: each row changes the blocks as an editor would hand them back, or damages the library
 * behind them, and states how many changed blocks to expect or that the call is refused. One
 * parameterised test turns a row into a call and compares the whole library before and after. Two
 * further tests cover the completion time of a planned to-do and the order of the changes.
 */
#include "core/history/WritingEdit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// Differs from the times 3, 5, 10 and 20 used in the library, so a value stamped by the edit
// cannot be mistaken for a stored one.
const Timestamp kEditTime{1000};
const QString kLinkToT2 = QStringLiteral("velmora://thought/T2");

// The default range of three characters covers the whole text of B2, "two", and of B1, "one".
TextMark linkMark(const QString& address, std::int64_t start = 0, std::int64_t length = 3) {
  TextMark mark{start, length};
  mark.link = address;
  return mark;
}

// T: B1 paragraph, B2 bullet linking to T2, B3 to-do with task data, B4 to-do
// without; T2: B5; trashed T3: B6; a standalone task S.
Collection editLibrary() {
  // Built afresh for each test, so a row may damage it freely.
  Collection l;
  const auto add = [&](const QString& thoughtID, std::vector<Block> blocks, std::optional<Timestamp> trashed = {}) {
    Thought t;
    t.id = thoughtID;
    t.title = "Title " + thoughtID;
    t.created = t.opened = {10};
    t.trashed = trashed;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      t.blocks.push_back(blocks[i].id);
      l.blocks.set(blocks[i].id, blocks[i]);
      // The entry agrees with the thought's own list, for example B4 gets thought T and position
      // 3. Rows that need a disagreement overwrite it later.
      l.blockLocations->set(blocks[i].id, {thoughtID, std::int64_t(i)});
    }
    l.thoughts.set(thoughtID, t);
  };
  // Not standalone, and created at 5; the completion test checks that this creation time survives
  // the edit.
  Block b3 = Block::make("B3", BlockKind::todo, "planned");
  b3.task = TaskPlanning::make(false, Timestamp{5});
  add("T", {Block::make("B1", BlockKind::paragraph, "one"),
            Block::make("B2", BlockKind::bullet, "two", {linkMark(kLinkToT2)}), b3,
            Block::make("B4", BlockKind::todo, "unplanned")});
  add("T2", {Block::make("B5", BlockKind::paragraph, "five")});
  add("T3", {Block::make("B6", BlockKind::paragraph, "six")}, Timestamp{20});
  // S is in no thought's list and has no location entry. Its standalone task data is what lets it
  // be edited without an owner.
  Block standalone = Block::make("S", BlockKind::todo, "errand");
  standalone.task = TaskPlanning::make(true, Timestamp{5});
  l.blocks.set("S", standalone);
  return l;
}

using Blocks = std::vector<Block>;

// Gives null for an id that is not there, and the rows use the result unchecked, so a row must
// name a block of its own writing. The pointer goes into the vector and does not outlive an
// insertion or removal.
Block* find(Blocks& blocks, const QString& id) {
  for (Block& b : blocks)
    if (b.id == id) return &b;
  return nullptr;
}

// The records the editor would show: the thought's listed blocks (trashed
// ones included), or the one block.
Blocks storedWriting(const Collection& library, const ContentRef& ref) {
  // A block reference keeps its own id as the single entry; a thought reference replaces it with
  // the thought's list. Ids without a record are skipped, so the result can be shorter than the
  // list.
  std::vector<QString> ids{ref.rawID};
  if (ref.isThought()) ids = library.thoughts.value(ref.rawID).blocks;
  Blocks blocks;
  for (const QString& id : ids)
    if (const Block* b = library.blocks.find(id)) blocks.push_back(*b);
  return blocks;
}

struct EditCase {
  const char* name;
  ContentRef ref;
  // Applied to copies of the stored blocks, so it changes what is handed over and not the library.
  std::function<void(Blocks&)> editBlocks;
  // Runs after the blocks were copied. In the row that removes the record of B4, the given list
  // therefore still has all four blocks while the library has three.
  std::function<void(Collection&)> editLibrary;
  // Changed blocks expected in the entry; -1: refused.
  int changes;
};

const auto noLibraryEdit = [](Collection&) {};
const auto noBlockEdit = [](Blocks&) {};
const ContentRef kT = ContentRef::thought("T");

// Zero and -1 are different outcomes: with nothing changed the call still returns an entry, with
// no blocks in it, while a refusal returns no entry at all.
const EditCase kEditCases[] = {
    {"typing in one paragraph", kT, [](Blocks& b) { find(b, "B1")->text += "!"; }, noLibraryEdit, 1},
    {"nothing changed", kT, noBlockEdit, noLibraryEdit, 0},
    {"return splits a paragraph", kT,
     [](Blocks& b) { b.insert(b.begin() + 1, Block::make("NEW", BlockKind::paragraph, "")); }, noLibraryEdit, -1},
    {"two paragraphs merged", kT, [](Blocks& b) { b.erase(b.begin() + 1); }, noLibraryEdit, -1},
    {"blocks moved", kT, [](Blocks& b) { std::swap(b[0], b[1]); }, noLibraryEdit, -1},
    {"paragraph becomes heading", kT, [](Blocks& b) { find(b, "B1")->kind = BlockKind::heading1; }, noLibraryEdit, -1},
    {"bullet indented", kT, [](Blocks& b) { find(b, "B2")->indent = 1; }, noLibraryEdit, -1},
    {"thought link added", kT, [](Blocks& b) { find(b, "B1")->marks.push_back(linkMark("velmora://thought/X")); },
     noLibraryEdit, -1},
    {"thought link chip added", kT,
     [](Blocks& b) {
       // The address sits in the mark's linkMention and its link stays unset, so a check of link
       // alone would miss this new thought link.
       TextMark chip{0, 1};
       chip.linkMention = LinkMention{"velmora://thought/X"};
       find(b, "B1")->marks.push_back(chip);
     },
     noLibraryEdit, -1},
    {"thought link added in a table cell", kT,
     [](Blocks& b) {
       // Cell marks nest as rows, cells, then marks: this is one row with one cell holding one
       // mark. The block's own marks stay empty.
       find(b, "B1")->cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{linkMark("velmora://thought/X")}}};
     },
     noLibraryEdit, -1},
    {"thought link removed", kT, [](Blocks& b) { find(b, "B2")->marks.clear(); }, noLibraryEdit, -1},
    {"thought link re-aimed", kT, [](Blocks& b) { find(b, "B2")->marks[0].link = "velmora://thought/T3"; },
     noLibraryEdit, -1},
    {"text under a kept thought link", kT, [](Blocks& b) { find(b, "B2")->text = "TWO"; }, noLibraryEdit, 1},
    {"web link added", kT, [](Blocks& b) { find(b, "B1")->marks.push_back(linkMark("https://example.com")); },
     noLibraryEdit, 1},
    {"block in the block trash", kT, [](Blocks& b) { find(b, "B1")->text += "!"; },
     [](Collection& l) { l.trashBlocks.set("B1", {3}); }, -1},
    {"trashed thought", ContentRef::thought("T3"), [](Blocks& b) { b[0].text += "!"; }, noLibraryEdit, -1},
    {"block of a trashed thought", ContentRef::block("B6"), [](Blocks& b) { b[0].text += "!"; }, noLibraryEdit, -1},
    {"no location index", kT, [](Blocks& b) { find(b, "B1")->text += "!"; },
     [](Collection& l) { l.blockLocations.reset(); }, -1},
    {"sibling located in another thought", ContentRef::block("B1"), [](Blocks& b) { b[0].text += "!"; },
     [](Collection& l) {
       // B4 is still in T's list but its entry names T2. Only B1 is edited, yet the call is
       // refused, because the entries of all blocks in the owning thought must name that thought.
       l.blockLocations->set("B4", {"T2", 0});
     },
     -1},
    {"sibling's position drifted", ContentRef::block("B1"), [](Blocks& b) { b[0].text += "!"; },
     [](Collection& l) {
       // B4 stands at position 3 and its entry says 7. The thought still matches and a position is
       // only a hint, so the edit goes through.
       l.blockLocations->set("B4", {"T", 7});
     },
     1},
    {"block shown on its own", ContentRef::block("B1"), [](Blocks& b) { b[0].text += "!"; }, noLibraryEdit, 1},
    {"block shown on its own given with another", ContentRef::block("B1"),
     [](Blocks& b) { b.push_back(Block::make("B5", BlockKind::paragraph, "five")); }, noLibraryEdit, -1},
    {"standalone task", ContentRef::block("S"), [](Blocks& b) { b[0].text += "!"; }, noLibraryEdit, 1},
    {"no blocks given", kT, [](Blocks& b) { b.clear(); }, noLibraryEdit, -1},
    {"missing thought", ContentRef::thought("NONE"), noBlockEdit, noLibraryEdit, -1},
    {"block record missing", kT, noBlockEdit, [](Collection& l) { l.blocks.remove("B4"); }, -1},
    {"to-do without task data checked", kT, [](Blocks& b) { find(b, "B4")->checked = true; }, noLibraryEdit, -1},
};

// GoogleTest finds this by its name and parameter type and prints the row's name when a case
// fails, instead of the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class WritingEditCase : public ::testing::TestWithParam<EditCase> {};

TEST_P(WritingEditCase, TakesTheQuickPathOnlyForStructureKeepingEdits) {
  const EditCase& c = GetParam();
  Collection library = editLibrary();
  // Must come before the row's library edit, or damage such as a removed record would also vanish
  // from the given blocks.
  Blocks given = storedWriting(library, c.ref);
  c.editBlocks(given);
  c.editLibrary(library);
  // Taken after the damage, so the comparisons below see only what the call itself did.
  const Collection before = library;

  const auto entry = updateExistingWriting(library, c.ref, given, "Edit text", "edit:" + c.ref.id(), kEditTime);
  // A refusal must also leave the library exactly as it was, with no half-applied change.
  if (c.changes < 0) {
    EXPECT_FALSE(entry.has_value());
    EXPECT_EQ(library, before);
    return;
  }
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->blocks.size(), std::size_t(c.changes));
  EXPECT_EQ(entry->label, "Edit text");
  EXPECT_EQ(entry->coalescingKey, "edit:" + c.ref.id());
  EXPECT_EQ(entry->time, kEditTime);
  EXPECT_TRUE(entry->thoughts.empty() && entry->connections.empty() && entry->trashBlocks.empty());
  EXPECT_EQ(entry->blockLocations, std::vector<ObjectChange<BlockLocation>>());
  // Each change must hold the record from before the call and the one now stored, since both sides
  // come from the entry alone.
  for (const auto& change : entry->blocks) {
    EXPECT_EQ(change.before, *before.blocks.find(change.key));
    EXPECT_EQ(change.after, *library.blocks.find(change.key));
  }
  // Replays the entry's changes on the earlier library. Equality then shows that nothing was
  // written which the entry fails to record.
  Collection expected = before;
  for (const auto& change : entry->blocks) expected.blocks.set(change.key, *change.after);
  EXPECT_EQ(library, expected) << "only the changed blocks are written";
}

INSTANTIATE_TEST_SUITE_P(Cases, WritingEditCase, ::testing::ValuesIn(kEditCases), [](const auto& test) {
  std::string name = test.param.name;
  // GoogleTest wants test names without spaces or punctuation, so "to-do" becomes "to_do". Two
  // rows whose names differ only in such characters would clash. The cast is needed because
  // isalnum is undefined for negative values.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// B3 has stored task data that can take the completion time. The same tick on B4, which has none,
// is refused in the table above.
TEST(WritingEdit, CheckingAPlannedToDoStampsItsCompletion) {
  Collection library = editLibrary();
  Blocks given = storedWriting(library, kT);
  find(given, "B3")->checked = true;
  const auto entry = updateExistingWriting(library, kT, given, "Edit text", std::nullopt, kEditTime);
  ASSERT_TRUE(entry.has_value());
  ASSERT_EQ(entry->blocks.size(), 1u);
  const Block& after = *entry->blocks[0].after;
  EXPECT_TRUE(after.checked);
  EXPECT_EQ(after.task->completed, kEditTime);
  EXPECT_EQ(after.task->created, Timestamp{5}) << "the stored task data is kept";
}

// The blocks are edited in the opposite order, B4 first, and the entry still lists B1 first.
TEST(WritingEdit, ChangedBlocksAreListedInIdOrder) {
  Collection library = editLibrary();
  Blocks given = storedWriting(library, kT);
  find(given, "B4")->text = "x";
  find(given, "B1")->text = "y";
  const auto entry = updateExistingWriting(library, kT, given, "Edit text", std::nullopt, kEditTime);
  ASSERT_TRUE(entry.has_value());
  ASSERT_EQ(entry->blocks.size(), 2u);
  EXPECT_EQ(entry->blocks[0].key, "B1");
  EXPECT_EQ(entry->blocks[1].key, "B4");
}

} // namespace

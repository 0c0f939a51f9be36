/*
 * Compares AvailabilityTable, built once from a whole library, with the free functions
 * isAvailable() and source(), which answer one reference at a time. The comparison runs over a
 * generated library, over one with deliberate faults, and over that one without its location
 * index. Two smaller tests fix which thought owns a shared block and that a table keeps its
 * answers when the library changes later.
 */
#include "core/model/Availability.h"

#include "bench/support/LibraryGenerator.h"
#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

QString tableIdOf(const char* name) {
  return QString::fromLatin1(name);
}

// Owners are compared by id, so the two sides may return pointers to different copies of a
// thought.
std::optional<QString> ownerID(const Thought* thought) {
  return thought ? std::optional(thought->id) : std::nullopt;
}

// Every reference the library can be asked about: each record, each listed
// id, each index entry, every thought, and a few that name nothing.
std::vector<ContentRef> everyRef(const Collection& library) {
  // The same block may be added several times, from its record, a list and the index. That costs
  // only time, and it brings in ids that appear in just one of the three.
  std::vector<ContentRef> refs;
  library.blocks.forEach([&](const QString& id, const Block&) { refs.push_back(ContentRef::block(id)); });
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    refs.push_back(ContentRef::thought(id));
    for (const QString& block : thought.blocks) refs.push_back(ContentRef::block(block));
  });
  if (library.blockLocations)
    library.blockLocations->forEach(
        [&](const QString& id, const BlockLocation&) { refs.push_back(ContentRef::block(id)); });
  refs.push_back(ContentRef::block(tableIdOf("nowhere")));
  refs.push_back(ContentRef::thought(tableIdOf("nowhere")));
  return refs;
}

void expectSameAnswers(const Collection& library, const char* label) {
  const AvailabilityTable table(library);
  int checked = 0;
  for (const ContentRef& ref : everyRef(library)) {
    // The single-question functions are the reference here. A failed ASSERT leaves this helper but
    // not the calling test, so the next library is still checked.
    ASSERT_EQ(table.isAvailable(ref), isAvailable(library, ref)) << label << ' ' << ref.id().toStdString();
    ASSERT_EQ(ownerID(table.source(ref)), ownerID(source(library, ref))) << label << ' ' << ref.id().toStdString();
    ++checked;
  }
  EXPECT_GT(checked, 0) << label;
}

// The generated library with the index's usual faults put in: entries that
// name the wrong thought, a missing one, or none; blocks listed twice; lists
// naming records that are gone; records nobody lists; trash on both sides.
Collection damagedLibrary() {
  Collection library = generateLibrary(
      {.thoughts = 120, .blocks = 1500, .workspaces = 3, .cardsPerWorkspace = 6, .firstThoughtBlocks = 40, .seed = 7});
  std::vector<const Thought*> thoughts;
  library.thoughts.forEach([&](const QString&, const Thought& thought) { thoughts.push_back(&thought); });
  // Changed thoughts are collected here and stored after the loop, so each fault is built from the
  // thoughts as they were generated.
  std::vector<Thought> edited;
  // Stopping one short of the end keeps thoughts[i + 1] valid. The step of 7 means that no thought
  // is touched by two rounds, although a round may change both i and i + 1.
  for (std::size_t i = 0; i + 1 < thoughts.size(); i += 7) {
    const Thought& thought = *thoughts[i];
    if (thought.blocks.size() < 3) continue;
    const QString& first = thought.blocks[0];
    const QString& second = thought.blocks[1];
    const QString& third = thought.blocks[2];
    // Dividing by the step gives the round number, so i = 0, 7, 14, 21, 28 take cases 0 to 4 and i
    // = 35 starts again. A round skipped for having too few blocks loses its fault.
    switch ((i / 7) % 5) {
    case 0: library.blockLocations->set(first, BlockLocation{thoughts[i + 1]->id, 0}); break;
    case 1: library.blockLocations->set(first, BlockLocation{tableIdOf("missing-thought"), 3}); break;
    case 2: library.blockLocations->remove(first); break;
    case 3: {
      // Listed by the next thought as well; the entry names either.
      Thought other = *thoughts[i + 1];
      other.blocks.push_back(second);
      other.blocks.push_back(tableIdOf("listed-but-gone"));
      edited.push_back(std::move(other));
      library.blockLocations->set(third, BlockLocation{thoughts[i + 1]->id, 1});
      break;
    }
    case 4: {
      // Trashes the owner and, separately, one of its blocks, so both kinds of trash meet on the
      // same block.
      Thought trashed = thought;
      trashed.trashed = Timestamp{5};
      edited.push_back(std::move(trashed));
      library.trashBlocks.set(second, Timestamp{4});
      break;
    }
    }
  }
  for (Thought& thought : edited) library.thoughts.set(thought.id, std::move(thought));
  // The first record has neither a list nor an index entry. The next one has an entry naming a
  // thought that was never given it, and entry-only further down is the reverse: an entry without
  // a record.
  library.blocks.set(tableIdOf("orphan"), paragraph("orphan"));
  library.blocks.set(tableIdOf("named-orphan"), paragraph("named-orphan"));
  library.blockLocations->set(tableIdOf("named-orphan"), BlockLocation{thoughts[0]->id, 9});
  library.blocks.set(tableIdOf("loose-task"), standaloneTask("loose-task"));
  library.blocks.set(tableIdOf("trashed-task"), standaloneTask("trashed-task"));
  library.trashBlocks.set(tableIdOf("trashed-task"), Timestamp{2});
  library.blockLocations->set(tableIdOf("entry-only"), BlockLocation{thoughts[1]->id, 0});
  return library;
}

TEST(AvailabilityTable, AnswersAsTheSingleQuestionsDoOnTheGeneratedLibrary) {
  expectSameAnswers(generateLibrary({.thoughts = 200,
                                     .blocks = 2000,
                                     .workspaces = 3,
                                     .cardsPerWorkspace = 6,
                                     .firstThoughtBlocks = 40,
                                     .seed = 3}),
                    "generated");
  Collection damaged = damagedLibrary();
  expectSameAnswers(damaged, "stale and missing entries");
  // Without an index both sides have to find owners from the thoughts' lists alone.
  damaged.blockLocations.reset();
  expectSameAnswers(damaged, "no index");
}

TEST(AvailabilityTable, SharedBlocksFollowTheirIndexEntry) {
  Collection library;
  addListedThought(library, 'C', {paragraph("shared")});
  addListedThought(library, 'B', {paragraph("shared")});
  struct Case {
    const char* name;
    std::optional<BlockLocation> entry;
    char owner;
  };
  // An entry decides only when the thought it names lists the block. Z is not in this library, so
  // its entry counts as little as a missing one, and B is the owner in both cases although C was
  // added first.
  const Case cases[] = {
      {"names a lister", BlockLocation{thoughtID('C'), 0}, 'C'},
      {"names a thought that does not list it", BlockLocation{thoughtID('Z'), 0}, 'B'},
      {"no entry", std::nullopt, 'B'},
  };
  for (const Case& c : cases) {
    // Each case edits its own copy, so an entry set for one does not reach the next.
    Collection value = library;
    if (c.entry)
      value.blockLocations->set(tableIdOf("shared"), *c.entry);
    else
      value.blockLocations->remove(tableIdOf("shared"));
    const AvailabilityTable table(value);
    EXPECT_EQ(ownerID(table.source(ContentRef::block(tableIdOf("shared")))), thoughtID(c.owner)) << c.name;
  }
}

TEST(AvailabilityTable, KeepsAnsweringForItsOwnValue) {
  Collection library;
  addListedThought(library, 'A', {paragraph("a1")});
  // Built before the two changes below. The block is then trashed and its thought removed from the
  // library, yet the table must answer as before, so it cannot depend on the caller's variable
  // staying unchanged.
  const AvailabilityTable table(library);
  library.trashBlocks.set(tableIdOf("a1"), Timestamp{1});
  library.thoughts.remove(thoughtID('A'));
  EXPECT_TRUE(table.isAvailable(ContentRef::block(tableIdOf("a1"))));
  EXPECT_EQ(ownerID(table.source(ContentRef::block(tableIdOf("a1")))), thoughtID('A'));
}

} // namespace

/*
 * Tests the edits that add, plan and complete tasks inside a whole library. Each test builds a
 * small collection, runs an edit on it and reads the blocks, thoughts and location index back.
 * Where an edit must do nothing, a copy taken beforehand is compared with the library afterwards,
 * so a stray change anywhere in it shows. The last test uses random libraries instead of chosen
 * cases and works out the expected result from such a copy.
 */
#include "core/tasks/TaskEdits.h"
#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"
#include "tests/core/dates/DateTestSupport.h"
#include "tests/core/tasks/TaskTestLibrary.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace velmora;
using namespace velmora::testing;

namespace task_edits_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

TEST(AddTask, RefusesBlankTextAndUnusableThoughts) {
  Collection library;
  addThought(library, "T", Timestamp{1}, {todo("a", "a"), todo("b", "b"), paragraph("c", "c")});
  addThought(library, "Trashed", Timestamp{1}, {});
  Thought trashed = *library.thoughts.find(q("Trashed"));
  // A trashed thought is still found in the library, so this case differs from the unknown id
  // below.
  trashed.trashed = Timestamp{2};
  library.thoughts.set(trashed.id, trashed);
  const Collection before = library;

  // Each case has one thing wrong: blank text for a good thought, a trashed thought, an unknown
  // thought, and a lone line separator (U+2028), which counts as blank too.
  for (const auto& [text, thought] : std::vector<std::pair<QString, std::optional<QString>>>{
           {q("  \n"), q("T")}, {q("x"), q("Trashed")}, {q("x"), q("Unknown")}, {q("\u2028"), std::nullopt}}) {
    EXPECT_EQ(addTask(library, text, std::nullopt, thought, Timestamp{9}), std::nullopt) << text.toStdString();
    // A refusal must leave nothing half done, such as a stored block that no thought lists.
    EXPECT_EQ(library, before);
  }
}

TEST(AddTask, AppendsToTheThoughtWithItsLocationKeepingTheTextAsGiven) {
  Collection library;
  addThought(library, "T", Timestamp{1}, {todo("a", "a"), todo("b", "b"), paragraph("c", "c")});
  const auto id = addTask(library, q("  call Ann  "), TaskDay{2025, 5, 1}, q("T"), Timestamp{9});
  ASSERT_TRUE(id);
  EXPECT_TRUE(readsAsUuid(*id));
  const Block& block = *library.blocks.find(*id);
  // Spaces alone make a text blank, but around other text they are kept.
  EXPECT_EQ(block.text, q("  call Ann  "));
  EXPECT_EQ(block.kind, BlockKind::todo);
  ASSERT_TRUE(block.task);
  EXPECT_FALSE(block.task->standalone);
  EXPECT_EQ(block.task->created, Timestamp{9});
  EXPECT_EQ(block.task->planned, (TaskDay{2025, 5, 1}));
  EXPECT_EQ(library.thoughts.find(q("T"))->blocks.back(), *id);
  // Positions count from 0: the thought held a, b and c, so the new block is at 3.
  EXPECT_EQ(*library.blockLocations->find(*id), (BlockLocation{q("T"), 3}));
}

TEST(AddTask, MakesAStandaloneTaskAndStartsAnAbsentLocationIndex) {
  Collection library;
  addThought(library, "T", Timestamp{1}, {});
  const auto loose = addTask(library, q("loose"), std::nullopt, std::nullopt, Timestamp{9});
  ASSERT_TRUE(loose);
  EXPECT_TRUE(library.blocks.find(*loose)->task->standalone);
  // A standalone task is in no thought, so it has no location, and it must count as available
  // without one.
  EXPECT_FALSE(library.blockLocations->contains(*loose));
  EXPECT_TRUE(isAvailable(library, ContentRef::block(*loose)));

  library.blockLocations.reset();
  const auto listed = addTask(library, q("listed"), std::nullopt, q("T"), Timestamp{9});
  ASSERT_TRUE(library.blockLocations);
  // The new index holds one entry: T had no blocks before, and the loose task belongs to no
  // thought.
  EXPECT_EQ(library.blockLocations->size(), 1);
  EXPECT_TRUE(library.blockLocations->contains(*listed));
}

// A to-do whose reminder follows its plan through an inline chip.
Block followingChip(Timestamp chipDate, const char* zone) {
  // U+FFFC, the object replacement character, stands in the text for the chip.
  Block block = todo("t", "call \uFFFC");
  TextMark mark;
  mark.dateMention = DateMention{q("chip"), chipDate, true, q(zone)};
  block.marks.push_back(mark);
  block.task = TaskPlanning::make(false, Timestamp{1});
  block.task->planned = TaskDay{2025, 3, 20};
  block.task->reminderFollowsPlan = true;
  // The link is by id, so this has to equal the id of the mention in the mark above.
  block.task->followingInlineReminderID = q("chip");
  return block;
}

// The hour and minute are the chip's wall time in Berlin on March 20, 2025, before the move. The
// day is the new plan, and expected is the moment the chip must then hold.
struct MoveCase {
  const char* name;
  int hour;
  int minute;
  TaskDay day;
  Timestamp expected;
};

TEST(PlanTask, MovesTheFollowedChipToTheSameWallTimeAcrossDaylightSaving) {
  // The environment's zone differs from the chip's on purpose. The chip's 14:30 in Berlin on March
  // 20 is 09:30 in New York; keeping that New York time on April 2 would give 15:30 in Berlin,
  // because only Berlin changes its clocks in between.
  const DateEnvironment environment = datesIn("America/New_York");
  // On March 30 Berlin's clocks jump from 02:00 to 03:00, so 02:30 does not exist and the chip
  // lands on 03:00, not 03:30. On October 26 the time 02:30 comes twice, at 00:30 and 01:30 UTC.
  // The expected moment is given in Unix seconds there, as the wall time alone would not say which
  // one is meant.
  const std::vector<MoveCase> cases = {
      {"an ordinary day", 14, 30, TaskDay{2025, 4, 2}, wallAt("Europe/Berlin", 2025, 4, 2, 14, 30)},
      {"into the spring gap: the next existing time", 2, 30, TaskDay{2025, 3, 30},
       wallAt("Europe/Berlin", 2025, 3, 30, 3, 0)},
      {"into the autumn fold: the first occurrence", 2, 30, TaskDay{2025, 10, 26},
       Timestamp::fromUnixSeconds(1761438600.0)}, // 00:30 UTC = 02:30 CEST
  };
  for (const MoveCase& c : cases) {
    Collection library;
    addThought(library, "T", Timestamp{1},
               {followingChip(wallAt("Europe/Berlin", 2025, 3, 20, c.hour, c.minute), "Europe/Berlin")});
    planTask(library, q("t"), c.day, environment);
    const Block& block = *library.blocks.find(q("t"));
    EXPECT_EQ(block.marks[0].dateMention->date, c.expected) << c.name;
    EXPECT_TRUE(block.marks[0].dateMention->reminder) << c.name;
    EXPECT_EQ(block.task->planned, c.day) << c.name;
    // The link outlives the move, so a later change of plan can move the chip again.
    EXPECT_EQ(block.task->followingInlineReminderID, q("chip")) << c.name;
  }
}

TEST(PlanTask, ClearingThePlanSwitchesTheFollowedChipOffAndEndsTheLink) {
  Collection library;
  Block block = followingChip(wallAt("Europe/Berlin", 2025, 3, 20, 14, 30), "Europe/Berlin");
  // The task now has a reminder of its own besides the chip, and clearing the plan treats them
  // differently: its own is removed, while the chip keeps its place and date and only loses its
  // reminder flag.
  block.task->reminder = DateMention{q("own"), wallAt("Europe/Berlin", 2025, 3, 20, 9), true, q("Europe/Berlin")};
  addThought(library, "T", Timestamp{1}, {block});
  planTask(library, q("t"), std::nullopt, datesIn("Europe/Berlin"));
  const Block& planned = *library.blocks.find(q("t"));
  EXPECT_FALSE(planned.marks[0].dateMention->reminder);
  EXPECT_EQ(planned.marks[0].dateMention->date, block.marks[0].dateMention->date);
  EXPECT_EQ(planned.task->planned, std::nullopt);
  EXPECT_EQ(planned.task->reminder, std::nullopt);
  EXPECT_FALSE(planned.task->reminderFollowsPlan);
  EXPECT_EQ(planned.task->followingInlineReminderID, std::nullopt);
}

TEST(PlanTask, ChangesOnlyAvailableToDos) {
  Collection library;
  // Three ways to be unusable: "p" is no to-do, "gone" is a to-do in the trash, and "missing"
  // names no block. "bare" is usable but has no task record yet.
  addThought(library, "T", Timestamp{1}, {paragraph("p", "p"), todo("gone", "gone"), todo("bare", "bare")});
  library.trashBlocks.set(q("gone"), Timestamp{2});
  const Collection before = library;
  planTask(library, q("p"), TaskDay{2025, 1, 2}, datesIn("UTC"));
  planTask(library, q("gone"), TaskDay{2025, 1, 2}, datesIn("UTC"));
  planTask(library, q("missing"), TaskDay{2025, 1, 2}, datesIn("UTC"));
  EXPECT_EQ(library, before);

  planTask(library, q("bare"), TaskDay{2025, 1, 2}, datesIn("UTC"));
  // Planning a bare to-do gives it a task record, not standalone and with no created time.
  TaskPlanning expected = TaskPlanning::make(false, std::nullopt);
  expected.planned = TaskDay{2025, 1, 2};
  EXPECT_EQ(library.blocks.find(q("bare"))->task, expected);
}

TEST(CompleteTask, KeepsTheFirstCompletionAndReopeningKeepsThePlan) {
  Collection library;
  Block block = todo("t", "t");
  block.task = TaskPlanning::make(false, Timestamp{1});
  block.task->planned = TaskDay{2025, 1, 2};
  addThought(library, "T", Timestamp{1}, {block});
  completeTask(library, q("t"), true, Timestamp{10});
  // The to-do is already complete, so the second call must not move the time from 10 to 20.
  completeTask(library, q("t"), true, Timestamp{20});
  EXPECT_EQ(library.blocks.find(q("t"))->task->completed, Timestamp{10});

  const HistoryEntry reopen = setTaskCompletion(library, {q("t")}, false, Timestamp{30});
  EXPECT_EQ(reopen.label, q("Reopen task"));
  const Block& reopened = *library.blocks.find(q("t"));
  EXPECT_FALSE(reopened.checked);
  EXPECT_EQ(reopened.task->completed, std::nullopt);
  // Reopening takes back the completion only; the planned day stays.
  EXPECT_EQ(reopened.task->planned, (TaskDay{2025, 1, 2}));
}

TEST(SetTaskCompletion, NothingUsableGivesAnEmptyLabelledStep) {
  Collection library;
  addThought(library, "T", Timestamp{1}, {paragraph("p", "p"), todo("gone", "gone")});
  library.trashBlocks.set(q("gone"), Timestamp{2});
  const Collection before = library;
  const HistoryEntry entry = setTaskCompletion(library, {q("p"), q("gone"), q("missing")}, true, Timestamp{5});
  EXPECT_TRUE(entry.isEmpty());
  // The label follows the state asked for, even when no block changed.
  EXPECT_EQ(entry.label, q("Complete task"));
  EXPECT_EQ(library, before);
}

// Any list of ids, repeated or not, changes exactly the available to-dos not
// yet in the state asked for, once each, and its step holds just those.
TEST(SetTaskCompletion, ChangesExactlyTheUsableToDosWhateverTheList) {
  // The seed is fixed and the numbers are used directly, without the standard distributions, whose
  // results may differ between libraries. A failing round can thus be run again.
  std::mt19937 random(20251015);
  for (int round = 0; round < 200; ++round) {
    Collection library;
    std::vector<Block> blocks;
    for (int i = 0; i < 8; ++i) {
      const QString id = QString::number(i);
      // About three in four are to-dos. The checked state is drawn apart from the kind, so checked
      // paragraphs occur, and checked to-dos start without a completion time.
      Block block = Block::make(id, random() % 4 ? BlockKind::todo : BlockKind::paragraph, id);
      block.checked = random() % 2;
      blocks.push_back(block);
    }
    // addThought takes an initializer list, which cannot be made from a vector, so the thought
    // starts empty and is filled by hand.
    addThought(library, "T", Timestamp{1}, {});
    Thought thought = *library.thoughts.find(q("T"));
    for (const Block& block : blocks) {
      thought.blocks.push_back(block.id);
      library.blocks.set(block.id, block);
      if (random() % 5 == 0) library.trashBlocks.set(block.id, Timestamp{1});
    }
    library.thoughts.set(thought.id, thought);
    const Collection before = library;

    std::vector<QString> ids;
    // Up to 11 ids are drawn from 0 to 9 while the blocks are 0 to 7, so repeats are common and 8
    // and 9 name nothing.
    for (int n = random() % 12; n > 0; --n) ids.push_back(QString::number(random() % 10));
    const bool checked = random() % 2;
    const HistoryEntry entry = setTaskCompletion(library, ids, checked, Timestamp{50});

    std::set<QString> expected;
    for (const QString& id : ids) {
      // Looked up in the copy, as the library has already been changed; the set folds repeated ids
      // into one.
      const Block* block = before.blocks.find(id);
      if (block && block->kind == BlockKind::todo && block->checked != checked && !before.trashBlocks.contains(id))
        expected.insert(id);
    }
    std::set<QString> changed;
    for (const auto& change : entry.blocks) changed.insert(change.key);
    EXPECT_EQ(changed, expected) << "round " << round;
    // Goes over all the blocks, not just the listed ones, so a change to a block nobody asked for
    // is caught.
    before.blocks.forEach([&](const QString& id, const Block& was) {
      const Block& now = *library.blocks.find(id);
      if (!expected.contains(id)) {
        EXPECT_EQ(now, was);
        return;
      }
      EXPECT_EQ(now.checked, checked);
      // The task record is read in both directions though the blocks start without one, so
      // reopening must leave a record as well.
      EXPECT_EQ(now.task->completed, checked ? std::optional<Timestamp>(Timestamp{50}) : std::nullopt);
    });
  }
}

} // namespace task_edits_test

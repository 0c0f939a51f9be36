/*
 * Checks what is gathered from a whole library as reminders still to come. Each test fills a
 * Collection with thoughts and blocks, calls ScheduledReminder::collect with a fixed instant, and
 * looks at which chips come back, in what order and with what title and body. Chips reach the
 * result from marks in block text, from marks in table cells and from a task's own reminder.
 * Stored thoughts and blocks are changed by copying them, editing the copy and setting it back
 * under the same id.
 */
#include "core/dates/ScheduledReminder.h"
#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The bound is exclusive: a date of 1000 is left out and 1001 is taken.
const Timestamp kCollectAfter{1000};
const QString kChip = DateMention::character();

// The mark covers one character, the length a chip needs. The start must be the index of a chip
// character in the text, or the mark is not collected.
TextMark chipMark(const char* id, std::int64_t start, double date, bool reminder = true) {
  TextMark mark{start, 1};
  mark.dateMention = DateMention{QString::fromLatin1(id), Timestamp{date}, reminder, QStringLiteral("UTC")};
  return mark;
}

Block chipBlock(const char* id, QString text, std::vector<TextMark> marks, BlockKind kind = BlockKind::paragraph) {
  return Block::make(QString::fromLatin1(id), kind, std::move(text), std::move(marks));
}

// Keeps the order of the result, so one comparison checks both the choice of chips and their
// sorting.
std::vector<QString> chipIDs(const std::vector<ScheduledReminder>& reminders) {
  std::vector<QString> result;
  for (const ScheduledReminder& r : reminders) result.push_back(r.mention.id);
  return result;
}

TEST(ScheduledReminderCollect, OnlyRealChipsStrictlyAfterTheInstant) {
  Collection library;
  // The text has chip characters at 0, 2 and 3, with "x" at 1 and "y" at 4. Only "later" passes:
  // "at" falls on the bound, "off" is switched off, "past-end" starts beyond the five characters
  // and "not-fffc" lies on the "x".
  addListedThought(
      library, 'A',
      {chipBlock("b1", kChip + QStringLiteral("x") + kChip + kChip + QStringLiteral("y"),
                 {chipMark("at", 0, 1000), chipMark("later", 2, 1001), chipMark("off", 3, 5000, false),
                  chipMark("long", 0, 5000), chipMark("past-end", 9, 5000), chipMark("not-fffc", 1, 5000)})});
  library.blocks.set(QStringLiteral("b1"), [&] {
    Block b = *library.blocks.find(QStringLiteral("b1"));
    // Index 3 is "long". Widened to two characters it covers the chip and the "x", and so is no
    // longer a real chip, although its date would qualify.
    b.marks[3].length = 2;
    return b;
  }());
  const auto reminders = ScheduledReminder::collect(library, kCollectAfter);
  ASSERT_EQ(reminders.size(), 1u);
  EXPECT_EQ(reminders[0].mention.id, QStringLiteral("later"));
  EXPECT_EQ(reminders[0].id(), QStringLiteral("velmora.reminder.later"));
  EXPECT_EQ(reminders[0].blockID, QStringLiteral("b1"));
  EXPECT_EQ(reminders[0].thoughtID, thoughtID('A'));
  EXPECT_EQ(reminders[0].title, QStringLiteral("A"));
  EXPECT_TRUE(ScheduledReminder::collect(Collection{}, kCollectAfter).empty());
}

TEST(ScheduledReminderCollect, FirstOccurrenceWinsAndTheResultIsSortedStably) {
  Collection library;
  // The thought with the larger id comes second even though it was added first.
  addListedThought(library, 'B', {chipBlock("b2", kChip, {chipMark("shared", 0, 3000)})});
  // Thought A is read first, and its "shared" is switched off. Reminders that do not qualify must
  // be dropped before duplicates are, or B's "shared" at 3000 would be lost.
  addListedThought(library, 'A',
                   {chipBlock("a1", kChip + kChip, {chipMark("shared", 0, 2000, false), chipMark("same", 1, 4000)})});
  Block task = standaloneTask("t1");
  task.task->reminder = DateMention{QStringLiteral("task"), Timestamp{4000}, true, QStringLiteral("UTC")};
  // The task goes into the blocks alone and no thought lists it, which is why its reminder has an
  // empty thought id and a general title.
  library.blocks.set(task.id, task);
  const auto reminders = ScheduledReminder::collect(library, kCollectAfter);
  // The switched-off "shared" in A does not hide B's; "same" (from a thought)
  // precedes the task reminder of the same moment.
  EXPECT_EQ(chipIDs(reminders),
            (std::vector<QString>{QStringLiteral("shared"), QStringLiteral("same"), QStringLiteral("task")}));
  EXPECT_EQ(reminders[0].thoughtID, thoughtID('B'));
  EXPECT_EQ(reminders[2].thoughtID, QString());
  EXPECT_EQ(reminders[2].title, QStringLiteral("Task reminder"));
  EXPECT_EQ(reminders[2].body, QStringLiteral("task"));
}

TEST(ScheduledReminderCollect, TablesTrashCheckedTasksAndLongBodies) {
  Collection library;
  Block table = Block::make(QStringLiteral("tb"), BlockKind::table, QString(), {}, false, 0,
                            {{QStringLiteral("a"), kChip}, {QStringLiteral("c")}});
  // Marks are nested by row, then cell. Row 0 has an empty list for "a" and one chip at the start
  // of the second cell; row 1 has no entry at all.
  table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{}, {chipMark("cell", 0, 2000)}}};
  const QString longText = QString(240, QChar(u'e')) + QStringLiteral("\u0301z") + kChip;
  // The prefix takes 2 code units, then come 240 letters, the combining accent and the "z", so the
  // chip sits at 2 + 240 + 1 + 1 = 244.
  Block longBlock = chipBlock("long", QStringLiteral("\u0065\u0301") + longText, {chipMark("longchip", 244, 2000)});
  Block checked = chipBlock("done", kChip, {chipMark("checked", 0, 2000)}, BlockKind::todo);
  // Being checked silences both the chip in the text and the task's own reminder. The block "open"
  // has the same kind and text but is unchecked, and its chip is collected.
  checked.checked = true;
  checked.task = TaskPlanning::make(false, Timestamp{1});
  checked.task->reminder = DateMention{QStringLiteral("checked-task"), Timestamp{2000}, true, QStringLiteral("UTC")};
  Block unchecked = chipBlock("open", kChip, {chipMark("unchecked", 0, 2000)}, BlockKind::todo);
  addListedThought(library, 'A', {table, longBlock, checked, unchecked});
  addListedThought(library, 'T', {chipBlock("in-trashed", kChip, {chipMark("trashed-thought", 0, 2000)})});
  addListedThought(library, 'C', {chipBlock("trashed-block", kChip, {chipMark("trashed-block", 0, 2000)})});
  Thought trashed = *library.thoughts.find(thoughtID('T'));
  trashed.trashed = Timestamp{10};
  library.thoughts.set(trashed.id, trashed);
  // A block is trashed through this map, while its thought C stays out of the trash. Thought T is
  // the opposite case: it is trashed itself and its block is not.
  library.trashBlocks.set(QStringLiteral("trashed-block"), Timestamp{10});

  const auto reminders = ScheduledReminder::collect(library, kCollectAfter);
  // All three dates are 2000, so the order is that of the blocks in thought A.
  EXPECT_EQ(chipIDs(reminders),
            (std::vector<QString>{QStringLiteral("cell"), QStringLiteral("longchip"), QStringLiteral("unchecked")}));
  EXPECT_EQ(reminders[0].blockID, QStringLiteral("tb"));
  // A table's body joins its cells with a middle dot.
  EXPECT_TRUE(reminders[0].body.startsWith(QStringLiteral("a \u00B7 ")));
  // 240 user-perceived characters: the first "e\u0301" counts as one.
  EXPECT_EQ(reminders[1].body, QStringLiteral("\u0065\u0301") + QString(239, QChar(u'e')));
}

TEST(ScheduledReminderCollect, TaskTitlesFallBackToThePreviewThenUntitled) {
  Collection library;
  // The text holds no chip, so the reminder can come only from the task's planning.
  Block task = chipBlock("task", QStringLiteral("Buy milk"), {}, BlockKind::todo);
  task.task = TaskPlanning::make(false, Timestamp{1});
  task.task->reminder = DateMention{QStringLiteral("r"), Timestamp{2000}, true, QStringLiteral("UTC")};
  addListedThought(library, 'A', {task});
  Thought untitled = *library.thoughts.find(thoughtID('A'));
  // Without a thought title, the task's own text serves as the title.
  untitled.title.clear();
  library.thoughts.set(untitled.id, untitled);
  auto reminders = ScheduledReminder::collect(library, kCollectAfter);
  ASSERT_EQ(reminders.size(), 1u);
  EXPECT_EQ(reminders[0].title, QStringLiteral("Buy milk"));

  task.text.clear();
  // Setting the block under the same id replaces the stored one, and the thought goes on listing
  // it. With the text gone too, only the last fallback is left.
  library.blocks.set(task.id, task);
  reminders = ScheduledReminder::collect(library, kCollectAfter);
  ASSERT_EQ(reminders.size(), 1u);
  EXPECT_EQ(reminders[0].title, QStringLiteral("Untitled thought"));

  // A chip in an untitled thought reads "Reminder".
  addListedThought(library, 'B', {chipBlock("plain", kChip, {chipMark("chip", 0, 3000)})});
  Thought blank = *library.thoughts.find(thoughtID('B'));
  blank.title.clear();
  library.thoughts.set(blank.id, blank);
  // The task's reminder at 2000 is still collected, and the chip at 3000 sorts after it, so the
  // last entry is the one from B.
  EXPECT_EQ(ScheduledReminder::collect(library, kCollectAfter).back().title, QStringLiteral("Reminder"));
}

} // namespace

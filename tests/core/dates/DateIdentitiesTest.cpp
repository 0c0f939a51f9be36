/*
 * Checks that renewing a block's date ids replaces the id of each date chip, in the text and in
 * table cells, and of the task's own reminder. The task's link to the chip it follows has to move
 * to that chip's new id, or be cleared when no chip matches.
 */
#include "core/dates/DateIdentities.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Chips share one range and date, so only the id tells them apart.
TextMark identityChip(const char* id) {
  TextMark mark{0, 1};
  mark.dateMention = DateMention{QString::fromLatin1(id), Timestamp{7}, true, QStringLiteral("UTC")};
  return mark;
}

TEST(DateIdentities, CopiesGetFreshIdsAndTheTaskFollowsItsChipsCopy) {
  Block block = Block::make(QStringLiteral("b"), BlockKind::todo, QStringLiteral("\uFFFC\uFFFC"),
                            {identityChip("A"), identityChip("B")});
  block.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{identityChip("C")}}};
  block.task = TaskPlanning::make(false, Timestamp{1});
  block.task->reminder = DateMention{QStringLiteral("R"), Timestamp{9}, true, QStringLiteral("UTC")};
  block.task->followingInlineReminderID = QStringLiteral("B");
  const Block before = block;
  renewDateIdentities(block);

  // A set drops duplicates, so a size of 4 proves that the new ids all differ.
  const QSet<QString> ids{block.marks[0].dateMention->id, block.marks[1].dateMention->id,
                          (*block.cellMarks)[0][0][0].dateMention->id, block.task->reminder->id};
  EXPECT_EQ(ids.size(), 4);
  for (const char* old : {"A", "B", "C", "R"}) EXPECT_FALSE(ids.contains(QString::fromLatin1(old)));
  EXPECT_EQ(block.task->followingInlineReminderID, block.marks[1].dateMention->id);
  // Only the ids changed.
  Block sameIDs = block;
  // With the marks, cell marks and task put back, equality covers the rest of the block.
  sameIDs.marks = before.marks;
  sameIDs.cellMarks = before.cellMarks;
  sameIDs.task = before.task;
  EXPECT_EQ(sameIDs, before);
  EXPECT_EQ(block.marks[0].dateMention->date, before.marks[0].dateMention->date);

  // Following a chip the block does not have: nothing to follow.
  block.task->followingInlineReminderID = QStringLiteral("elsewhere");
  renewDateIdentities(block);
  EXPECT_FALSE(block.task->followingInlineReminderID);
}

// Both chips carry "S", so the link is ambiguous. Cell marks come after text marks, and the cell's
// copy wins.
TEST(DateIdentities, SharedOldIdsSplitAndTheLastOneIsFollowed) {
  Block block = Block::make(QStringLiteral("b"), BlockKind::todo, QStringLiteral("\uFFFC"), {identityChip("S")});
  block.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{identityChip("S")}}};
  block.task = TaskPlanning::make(false, Timestamp{1});
  block.task->followingInlineReminderID = QStringLiteral("S");
  renewDateIdentities(block);
  const QString inText = block.marks[0].dateMention->id;
  const QString inCell = (*block.cellMarks)[0][0][0].dateMention->id;
  EXPECT_NE(inText, inCell);
  EXPECT_EQ(block.task->followingInlineReminderID, inCell);
}

} // namespace

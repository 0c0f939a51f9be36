/*
 * Checks how the task data of an incoming block is settled against its stored counterpart.
 * Planning is taken from the stored to-do or stamped anew, then completion follows a change of the
 * checked flag, and a reminder's follow link is kept or dropped by looking at the block's chips.
 * The last test runs the same rule over a list, with the stored blocks looked up in a collection
 * by id.
 */
#include "core/model/TaskMetadata.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// This is the current time passed to each call, while the earlier one marks data that existed
// before. An expected value therefore shows whether a time was newly set or kept.
constexpr Timestamp kTaskTime{1000};
constexpr Timestamp kTaskEarlier{10};

Block todo(bool checked = false, std::optional<TaskPlanning> task = std::nullopt) {
  Block block = Block::make(QStringLiteral("B"), BlockKind::todo, QStringLiteral("x"), {}, checked);
  block.task = std::move(task);
  return block;
}

// Built from a to-do, so the block differs from one in its kind alone and can carry planning that
// its kind should not have.
Block ofKind(BlockKind kind, std::optional<TaskPlanning> task = std::nullopt) {
  Block block = todo(false, std::move(task));
  block.kind = kind;
  return block;
}

// The planned day sets this apart from a freshly stamped planning, so a comparison can tell kept
// data from new data.
TaskPlanning planning(std::optional<Timestamp> created = kTaskEarlier,
                      std::optional<Timestamp> completed = std::nullopt) {
  TaskPlanning task = TaskPlanning::make(false, created);
  task.planned = TaskDay{2024, 3, 4};
  task.completed = completed;
  return task;
}

// Takes the planning by value, so the shared expected value stays unchanged for other cases.
TaskPlanning withCompleted(TaskPlanning task, std::optional<Timestamp> completed) {
  task.completed = completed;
  return task;
}

TaskPlanning fresh(std::optional<Timestamp> created, std::optional<Timestamp> completed = std::nullopt) {
  TaskPlanning task = TaskPlanning::make(false, created);
  task.completed = completed;
  return task;
}

// An empty stored block means the block is new, and an empty expected planning means the result
// must carry none.
struct TaskMetadataCase {
  const char* name;
  std::optional<Block> stored;
  Block incoming;
  bool recording;
  std::optional<TaskPlanning> expected;
};

TEST(TaskMetadata, EachStepOfTheRule) {
  const TaskPlanning stored = planning();
  // The creation time 77 occurs nowhere else, so incoming planning that wrongly survived would be
  // noticed.
  TaskPlanning foreign = TaskPlanning::make(true, Timestamp{77});
  // Stamping needs recording, no stored to-do and no creation time yet, and it skips the
  // completion step. An incoming to-do created at 10 is therefore not stamped; its flag differs
  // from the unchecked paragraph, so it is completed at 1000. Without recording, a checked to-do
  // made from a paragraph gets a completion time but no creation time.
  const TaskMetadataCase cases[] = {
      {"stored planning replaces the incoming one", todo(false, stored), todo(false, foreign), false, stored},
      {"stored planning also when recording", todo(false, stored), todo(false, foreign), true, stored},
      {"a block that is no to-do loses its planning", todo(false, stored), ofKind(BlockKind::heading1, stored), true,
       std::nullopt},
      {"a new to-do is stamped when recording", std::nullopt, todo(), true, fresh(kTaskTime)},
      {"a new to-do gets nothing without recording", std::nullopt, todo(), false, std::nullopt},
      {"a paragraph turned to-do is stamped when recording", ofKind(BlockKind::paragraph), todo(), true,
       fresh(kTaskTime)},
      {"stamping ends the rule: no completion although checked changed", ofKind(BlockKind::paragraph), todo(true), true,
       fresh(kTaskTime)},
      {"a pasted checked to-do is created but not completed", std::nullopt, todo(true), true, fresh(kTaskTime)},
      {"an existing creation date is kept, then checking completes", ofKind(BlockKind::paragraph),
       todo(true, planning(kTaskEarlier)), true, withCompleted(planning(kTaskEarlier), kTaskTime)},
      {"a stored to-do is not stamped again", todo(false, fresh(std::nullopt)), todo(), true, fresh(std::nullopt)},
      {"checking a stored to-do completes it", todo(false, stored), todo(true), false,
       withCompleted(stored, kTaskTime)},
      {"checking a to-do without planning creates one", todo(false), todo(true), false, fresh(std::nullopt, kTaskTime)},
      {"unchecking clears the completion", todo(true, withCompleted(stored, kTaskEarlier)), todo(false), false, stored},
      {"an unchanged flag keeps the completion", todo(true, withCompleted(stored, kTaskEarlier)), todo(true), false,
       withCompleted(stored, kTaskEarlier)},
      {"a paragraph turned to-do without recording only follows the flag", ofKind(BlockKind::paragraph), todo(true),
       false, fresh(std::nullopt, kTaskTime)},
  };
  for (const TaskMetadataCase& c : cases) {
    const Block result = preservingTaskMetadata(c.incoming, c.stored ? &*c.stored : nullptr, kTaskTime, c.recording);
    EXPECT_EQ(result.task, c.expected) << c.name;
    // With the incoming planning put back, comparing whole blocks proves that the other fields
    // passed through untouched.
    Block rest = result;
    rest.task = c.incoming.task;
    EXPECT_EQ(rest, c.incoming) << c.name << ": only the task field may change";
  }
}

// The follow link between a task's reminder and an inline chip.
TEST(TaskMetadata, AFollowLinkStaysOnlyWhileItsChipStaysAnUnchangedReminder) {
  const DateMention chip{QStringLiteral("D1"), Timestamp{500}, true, QStringLiteral("Europe/Berlin")};
  // The marks follow the order of the list, which matters when two chips share an id.
  auto withChips = [](std::vector<DateMention> chips) {
    Block block = todo();
    for (const DateMention& each : chips) block.marks.push_back(TextMark{.start = 0, .length = 1, .dateMention = each});
    return block;
  };
  TaskPlanning following = planning();
  following.reminder = chip;
  following.reminderFollowsPlan = true;
  following.followingInlineReminderID = chip.id;
  // Dropping the link clears the flag and the id but keeps the reminder itself.
  TaskPlanning unfollowed = following;
  unfollowed.reminderFollowsPlan = false;
  unfollowed.followingInlineReminderID.reset();

  // Each variant differs from the chip in one field, so a failing case points to the field that
  // was not compared.
  DateMention off = chip;
  off.reminder = false;
  DateMention moved = chip;
  moved.date = Timestamp{600};
  DateMention otherZone = chip;
  otherZone.timeZoneID = QStringLiteral("Asia/Tokyo");
  DateMention otherID = chip;
  otherID.id = QStringLiteral("D2");

  struct FollowCase {
    const char* name;
    std::vector<DateMention> storedChips;
    std::vector<DateMention> incomingChips;
    bool keeps;
  };
  // With both chip and off incoming under the id D1, the first one found is unchanged, so the link
  // stays. A chip missing from the stored block does not break the link either.
  const FollowCase cases[] = {
      {"unchanged chip", {chip}, {chip}, true},
      {"chip new to the stored block", {}, {chip}, true},
      {"the first chip with the id decides", {chip}, {chip, off}, true},
      {"chip removed", {chip}, {}, false},
      {"only another chip left", {chip}, {otherID}, false},
      {"reminder switched off", {chip}, {off}, false},
      {"date changed", {chip}, {moved}, false},
      {"time zone changed", {chip}, {otherZone}, false},
  };
  for (const FollowCase& c : cases) {
    Block stored = withChips(c.storedChips);
    // The incoming block has no planning, so a surviving link can only come from the stored one.
    stored.task = following;
    const Block result = preservingTaskMetadata(withChips(c.incomingChips), &stored, kTaskTime, true);
    EXPECT_EQ(result.task, c.keeps ? following : unfollowed) << c.name;
  }
}

TEST(TaskMetadata, TheListKeepsLengthAndOrderAndReadsTheStoredBlockOfEachID) {
  Collection library;
  Block stored = todo(false, planning());
  stored.id = QStringLiteral("S");
  library.blocks.set(stored.id, stored);

  // The result follows the incoming list, so a block that exists only in the library is not added.
  EXPECT_TRUE(preservingTaskMetadata(library, {}, kTaskTime, true).empty());

  Block incoming = todo(true);
  incoming.id = QStringLiteral("S");
  Block newTodo = todo();
  newTodo.id = QStringLiteral("N");
  const Block plain = Block::make(QStringLiteral("P"), BlockKind::paragraph, QStringLiteral("p"));
  // The paragraph is passed twice to show that repeated ids are neither merged nor reordered. S
  // takes its planning from the library and is completed at 1000; N is unknown there and is
  // stamped as created at 1000.
  const std::vector<Block> result = preservingTaskMetadata(library, {plain, incoming, newTodo, plain}, kTaskTime, true);
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0], plain);
  EXPECT_EQ(result[1].task, withCompleted(planning(), kTaskTime));
  EXPECT_EQ(result[2].task, fresh(kTaskTime));
  EXPECT_EQ(result[3], plain);
  // The library is only read: the stored to-do keeps its unchecked flag and its old planning.
  EXPECT_EQ(*library.blocks.find(QStringLiteral("S")), stored);
}

} // namespace

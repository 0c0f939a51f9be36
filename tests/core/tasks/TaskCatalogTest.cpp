#include "core/tasks/TaskCatalog.h"
#include "core/tasks/TaskCalendar.h"
#include "tests/core/dates/DateTestSupport.h"
#include "tests/core/tasks/TaskTestLibrary.h"

#include <gtest/gtest.h>

#include <map>

using namespace velmora;
using namespace velmora::testing;

namespace task_catalog_test {

std::map<QString, TaskRecord> byID(const std::vector<TaskRecord>& rows) {
  std::map<QString, TaskRecord> found;
  for (const TaskRecord& row : rows) found.emplace(row.id(), row);
  return found;
}

std::vector<QString> ids(const std::vector<TaskRecord>& rows) {
  std::vector<QString> found;
  for (const TaskRecord& row : rows) found.push_back(row.id());
  return found;
}

QString q(const char* text) {
  return QString::fromUtf8(text);
}

struct NestingCase {
  const char* name;
  std::vector<Block> blocks;
  const char* subject;
  std::vector<QString> ancestors;
  std::optional<QString> parent;
};

TEST(TaskCatalog, EnclosingToDosFollowIndentsAndSkipWhatIsNotListed) {
  const std::vector<NestingCase> cases = {
      {"deeper paragraph between keeps the nesting",
       {todo("A", "a"), paragraph("P", "p", 1), todo("B", "b", 2)},
       "B",
       {q("A")},
       q("a")},
      {"paragraph at the top ends it", {todo("A", "a"), paragraph("P", "p", 0), todo("B", "b", 2)}, "B", {}, {}},
      {"three levels", {todo("A", "a"), todo("B", "b", 1), todo("C", "c", 2)}, "C", {q("A"), q("B")}, q("b")},
      {"a sibling pops the deeper one",
       {todo("A", "a"), todo("B", "b", 1), todo("C", "c", 2), todo("D", "d", 1)},
       "D",
       {q("A")},
       q("a")},
      {"a trashed to-do is nobody's parent",
       {todo("A", "a"), todo("T", "t", 1), todo("C", "c", 2)},
       "C",
       {q("A")},
       q("a")},
  };
  for (const NestingCase& c : cases) {
    Collection library;
    addThought(library, "N", Timestamp{10}, {});
    Thought thought = *library.thoughts.find(q("N"));
    for (const Block& block : c.blocks) {
      thought.blocks.push_back(block.id);
      library.blocks.set(block.id, block);
    }
    library.thoughts.set(thought.id, thought);
    library.trashBlocks.set(q("T"), Timestamp{5});
    const auto rows = byID(TaskCatalog::records(library));
    ASSERT_TRUE(rows.contains(q(c.subject))) << c.name;
    EXPECT_EQ(rows.at(q(c.subject)).ancestorIDs, c.ancestors) << c.name;
    EXPECT_EQ(rows.at(q(c.subject)).parent, c.parent) << c.name;
    EXPECT_FALSE(rows.contains(q("T"))) << c.name;
  }
}

TEST(TaskCatalog, ListsOnlyToDosThatCountAsTasks) {
  Collection library;
  // Blank A encloses listed B; blank C encloses nothing; E is being edited.
  addThought(library, "T1", Timestamp{100},
             {todo("A", " \n"), todo("B", "b", 1), todo("C", "\u2028 "), paragraph("P", "not a task"), todo("E", "")});
  addThought(library, "Gone", Timestamp{50}, {todo("G", "in the trash"), todo("G2", "child", 1)});
  Thought gone = *library.thoughts.find(q("Gone"));
  gone.trashed = Timestamp{60};
  library.thoughts.set(gone.id, gone);
  addBlock(library, standalone("S", "", Timestamp{7}));
  addBlock(library, todo("Loose", "in no thought"));

  const auto rows = byID(TaskCatalog::records(library, q("E")));
  std::vector<QString> listed;
  for (const auto& [id, row] : rows) listed.push_back(id);
  EXPECT_EQ(listed, (std::vector<QString>{q("A"), q("B"), q("E"), q("S")}));
  EXPECT_FALSE(rows.at(q("A")).isContext);
  EXPECT_EQ(rows.at(q("S")).sourceID, std::nullopt);
  EXPECT_EQ(rows.at(q("S")).sourceCreated, Timestamp{7});
  EXPECT_EQ(rows.at(q("S")).position, 0);
  EXPECT_EQ(rows.at(q("E")).sourceName, q("b not a task")) << "named by its text";

  // Without the edited row E is blank and goes.
  EXPECT_FALSE(byID(TaskCatalog::records(library)).contains(q("E")));
}

TEST(TaskCatalog, DanglingIdsCountForPositions) {
  Collection library;
  addThought(library, "T", Timestamp{1}, {todo("A", "a")});
  Thought thought = *library.thoughts.find(q("T"));
  thought.blocks.push_back(q("missing"));
  thought.blocks.push_back(q("B"));
  library.thoughts.set(thought.id, thought);
  addBlock(library, todo("B", "b"));
  const auto rows = byID(TaskCatalog::records(library));
  EXPECT_EQ(rows.at(q("B")).position, 2);
}

TEST(TaskCatalog, NamesThoughtsByTitleThenPreviewThenUntitled) {
  Collection library;
  addThought(library, "Titled", Timestamp{3}, {todo("A", "a")}, "Groceries");
  addThought(library, "Blank", Timestamp{2}, {todo("B", "")}, "   ");
  addThought(library, "Texted", Timestamp{1},
             {paragraph("P", "a long first line that goes on and on and on past seventy-two characters of text"),
              todo("C", "c")},
             "  ");
  // B is blank but standalone-less: give it a child so it is listed as context.
  addBlock(library, todo("B2", "child", 1));
  Thought blank = *library.thoughts.find(q("Blank"));
  blank.blocks.push_back(q("B2"));
  library.thoughts.set(blank.id, blank);

  const auto rows = byID(TaskCatalog::records(library));
  EXPECT_EQ(rows.at(q("A")).sourceName, q("Groceries"));
  EXPECT_EQ(rows.at(q("B")).sourceName, q("child"));
  const QString preview = *rows.at(q("C")).sourceName;
  EXPECT_LE(preview.size(), 72);
  EXPECT_TRUE(preview.startsWith(q("a long first line")));

  // A thought that reads as nothing, its blank to-do listed while edited.
  Collection nothing;
  addThought(nothing, "E", Timestamp{1}, {todo("X", " ")});
  EXPECT_EQ(byID(TaskCatalog::records(nothing, q("X"))).at(q("X")).sourceName, q("Untitled thought"));
}

TEST(TaskCatalog, GathersWorkspacesFromKeptCardsOfTheBlockAndItsThought) {
  Collection library;
  addThought(library, "T", Timestamp{1}, {todo("A", "a"), todo("B", "b")});
  addWorkspace(library, "kept-thought", {keptCard(ContentRef::thought(q("T")))});
  addWorkspace(library, "kept-block", {keptCard(ContentRef::block(q("B")))});
  addWorkspace(library, "suggested", {keptCard(ContentRef::block(q("A")), true, true)});
  addWorkspace(library, "not-kept", {keptCard(ContentRef::block(q("A")), false)});
  addWorkspace(library, "trashed", {keptCard(ContentRef::thought(q("T")))}, true);
  const auto rows = byID(TaskCatalog::records(library));
  EXPECT_EQ(rows.at(q("A")).workspaces, (QSet<QString>{q("kept-thought")}));
  EXPECT_EQ(rows.at(q("B")).workspaces, (QSet<QString>{q("kept-thought"), q("kept-block")}));
}

TEST(TaskCatalog, BaseOrderPutsLooseTasksFirstThenThoughtsNewestFirst) {
  Collection library;
  addThought(library, "Old", Timestamp{10}, {todo("o1", "o1"), todo("o2", "o2")});
  addThought(library, "NewB", Timestamp{20}, {todo("b1", "b1")});
  addThought(library, "NewA", Timestamp{20}, {paragraph("p", "p"), todo("a1", "a1")});
  addBlock(library, standalone("s-late", "late", Timestamp{30}));
  addBlock(library, standalone("s-early", "early", Timestamp{5}));
  addBlock(library, standalone("s-none", "none", std::nullopt));
  EXPECT_EQ(ids(TaskCatalog::records(library)),
            (std::vector<QString>{q("s-none"), q("s-early"), q("s-late"), q("a1"), q("b1"), q("o1"), q("o2")}));
}

struct DayCase {
  const char* name;
  std::optional<TaskDay> planned;
  std::optional<TaskDay> due;
  std::optional<Timestamp> reminder; // the task's own, reminder on
  bool reminderOn;
  bool isToday;
  std::optional<const char*> label;        // on other pages
  std::optional<const char*> labelInToday; // on the Today page
};

// Now is 15:00 on Wednesday 15 October 2025 in Berlin.
TEST(TaskRecordDates, TodayMembershipAndTheDateLine) {
  const DateEnvironment berlin = datesIn("Europe/Berlin", "en_GB");
  const Timestamp now = wallAt("Europe/Berlin", 2025, 10, 15, 15);
  const TaskDay today{2025, 10, 15};
  const std::vector<DayCase> cases = {
      {"planned yesterday", TaskDay{2025, 10, 14}, {}, {}, false, true, "Planned Yesterday", "Planned Yesterday"},
      {"planned two days ago", TaskDay{2025, 10, 13}, {}, {}, false, true, "Planned 13 Oct", "Planned 13 Oct"},
      {"planned today", today, {}, {}, false, true, "Today", {}},
      {"planned today, reminder later today",
       today,
       {},
       wallAt("Europe/Berlin", 2025, 10, 15, 18),
       true,
       true,
       "Today",
       "Today, 18:00"},
      {"planned tomorrow, due today", TaskDay{2025, 10, 16}, today, {}, false, true, "Due today", "Due today"},
      {"due and planned: the due line only",
       TaskDay{2025, 10, 14},
       TaskDay{2025, 10, 20},
       {},
       false,
       true,
       "Due 20 Oct",
       "Due 20 Oct"},
      {"only a reminder tomorrow",
       {},
       {},
       wallAt("Europe/Berlin", 2025, 10, 16, 9),
       true,
       false,
       "Tomorrow, 09:00",
       "Tomorrow, 09:00"},
      {"a reminder earlier today, passed",
       {},
       {},
       wallAt("Europe/Berlin", 2025, 10, 15, 8),
       true,
       true,
       "Today, 08:00",
       "Today, 08:00"},
      {"a reminder yesterday", {}, {}, wallAt("Europe/Berlin", 2025, 10, 14, 8), true, false, {}, {}},
      {"a disabled reminder today", {}, {}, wallAt("Europe/Berlin", 2025, 10, 15, 18), false, false, {}, {}},
      {"nothing", {}, {}, {}, false, false, {}, {}},
  };
  for (const DayCase& c : cases) {
    TaskRecord row;
    row.block = todo("T", "t");
    row.block.task = TaskPlanning::make(false, std::nullopt);
    row.block.task->planned = c.planned;
    row.block.task->due = c.due;
    if (c.reminder) row.block.task->reminder = DateMention{q("R"), *c.reminder, c.reminderOn, q("Europe/Berlin")};
    EXPECT_EQ(row.isToday(now, today, berlin), c.isToday) << c.name;
    const auto toText = [](std::optional<const char*> text) {
      return text ? std::optional<QString>(QString::fromUtf8(*text)) : std::nullopt;
    };
    EXPECT_EQ(row.dateLabel(now, false, berlin), toText(c.label)) << c.name;
    EXPECT_EQ(row.dateLabel(now, true, berlin), toText(c.labelInToday)) << c.name;
  }
}

TEST(TaskRecordDates, AReminderCountsOnItsOwnDayInItsOwnZone) {
  // 23:30 in Berlin is already tomorrow in Tokyo.
  const DateEnvironment berlin = datesIn("Europe/Berlin", "en_GB");
  const Timestamp now = wallAt("Europe/Berlin", 2025, 10, 15, 23, 30);
  TaskRecord row;
  row.block = todo("T", "t");
  TextMark mark;
  mark.dateMention = DateMention{q("C"), wallAt("Asia/Tokyo", 2025, 10, 16, 9), true, q("Asia/Tokyo")};
  row.block.marks.push_back(mark);
  EXPECT_TRUE(row.isToday(now, TaskDay{2025, 10, 15}, berlin));
  EXPECT_EQ(row.reminders().size(), 1u);
}

} // namespace task_catalog_test

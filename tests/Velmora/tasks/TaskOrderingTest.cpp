/*
 * Checks the order TaskOrdering::sorted gives to task rows. Hand-written cases state the exact
 * order for each page and sort, and a random test checks rules that hold for whatever rows come
 * in. Cases are written as short Row values, which record() turns into full task records and
 * order() sorts and reduces to ids. All of them share one fixed time and zone, so "today" and
 * "overdue" mean the same on each run.
 */
#include "Velmora/tasks/TaskOrdering.h"

#include "tests/core/dates/DateTestSupport.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace velmora;
using namespace velmora::testing;

namespace task_ordering_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

// Now: 12:00 on Wednesday 15 October 2025 in Berlin.
const DateEnvironment kBerlin = datesIn("Europe/Berlin", "en_GB");
const Timestamp kNow = wallAt("Europe/Berlin", 2025, 10, 15, 12);
const TaskDay kToday{2025, 10, 15};

// The defaults let a case name only the fields that matter to it. Designated initialisers must
// follow declaration order, so moving a field here can stop the cases from compiling.
struct Row {
  const char* id;
  std::optional<TaskDay> due = {};
  std::optional<TaskDay> planned = {};
  std::vector<Timestamp> reminders = {};
  std::optional<double> created = {};
  std::optional<double> completed = {};
  std::optional<const char*> source = {};
  std::int64_t position = 0;
  // Listed from the outermost ancestor inwards. An ancestor need not be a row in the same case.
  std::vector<const char*> ancestors = {};
  bool context = false;
};

TaskRecord record(const Row& row) {
  TaskRecord record;
  record.block = Block::make(q(row.id), BlockKind::todo, q(row.id));
  // A missing creation time stays missing instead of becoming 0, because undated rows sort
  // differently from old ones.
  record.block.task =
      TaskPlanning::make(false, row.created ? std::optional<Timestamp>(Timestamp{*row.created}) : std::nullopt);
  record.block.task->due = row.due;
  record.block.task->planned = row.planned;
  if (row.completed) record.block.task->completed = Timestamp{*row.completed};
  // Numbers the reminders so that each mention in a block has its own id.
  int n = 0;
  for (const Timestamp& at : row.reminders) {
    TextMark mark;
    mark.dateMention = DateMention{QString::number(n++), at, true, q("Europe/Berlin")};
    record.block.marks.push_back(mark);
  }
  if (row.source) record.sourceID = q(*row.source);
  record.position = row.position;
  for (const char* ancestor : row.ancestors) record.ancestorIDs.push_back(q(ancestor));
  record.isContext = row.context;
  return record;
}

// Returns ids only, so a failed case prints a readable order instead of whole records.
std::vector<QString> order(const std::vector<Row>& rows, TaskListPage page, TaskListSort sort) {
  std::vector<TaskRecord> records;
  for (const Row& row : rows) records.push_back(record(row));
  std::vector<QString> ids;
  for (const TaskRecord& row : TaskOrdering::sorted(records, page, sort, kNow, kBerlin)) ids.push_back(row.id());
  return ids;
}

std::vector<QString> list(std::initializer_list<const char*> ids) {
  std::vector<QString> found;
  for (const char* id : ids) found.push_back(q(id));
  return found;
}

// A wall-clock time in October 2025, the month of kNow, so cases give only day and hour.
Timestamp berlin(int day, int hour, int minute = 0) {
  return wallAt("Europe/Berlin", 2025, 10, day, hour, minute);
}

struct OrderCase {
  const char* name;
  TaskListPage page;
  TaskListSort sort;
  std::vector<Row> rows;
  std::vector<QString> expected;
};

TEST(TaskOrdering, OrdersEachPageBySortAndKeepsInputOrderForTies) {
  // In the sources case "loose" is due on this day and "s1-late" three days later, yet "s1-late"
  // comes first. S1 appeared first in the input, and rows without a source form a group of their
  // own between S1 and S2.
  const TaskDay yesterday{2025, 10, 14};
  // In the Today case "planned-today" is due on this day but planned for the 15th, so it counts as
  // today's. It has no reminder and therefore follows the rows at 09:00 and 18:00, although it was
  // first in the input.
  const TaskDay tomorrow{2025, 10, 16};
  // In the due day case "friday-10" also has a reminder on the 15th. The due day is the 17th, so
  // only its 10:00 reminder counts, which puts it before "friday-noon".
  const TaskDay friday{2025, 10, 17};
  // In the first family case "child1" is due on the 13th and "other" is planned for the 14th, so
  // the whole family goes first, and its rows then follow their positions 0, 1 and 2. In the
  // second, A is not among the rows, so B and C are both keyed by B. B's creation time 9 beats the
  // 5 of "lone", and C comes along despite its 1.
  const std::vector<OrderCase> cases = {
      {"empty", TaskListPage::today, TaskListSort::dueDate, {}, {}},
      {"completed: newest completion first, the undated last in input order",
       TaskListPage::completed,
       TaskListSort::dueDate,
       {{.id = "none1"}, {.id = "old", .completed = 10}, {.id = "none2"}, {.id = "new", .completed = 20}},
       list({"new", "old", "none1", "none2"})},
      {"today: overdue first, then today's with a reminder, then today's without",
       TaskListPage::today,
       TaskListSort::dueDate,
       {{.id = "planned-today", .due = tomorrow, .planned = kToday},
        {.id = "reminder-only", .reminders = {berlin(15, 18)}},
        {.id = "due-yesterday", .due = yesterday, .planned = kToday},
        {.id = "reminder-9", .reminders = {berlin(15, 9)}}},
       list({"due-yesterday", "reminder-9", "reminder-only", "planned-today"})},
      {"recently added: newest first",
       TaskListPage::today,
       TaskListSort::recentlyAdded,
       {{.id = "a", .created = 1}, {.id = "b", .created = 3}, {.id = "c"}, {.id = "d", .created = 3}},
       list({"b", "d", "a", "c"})},
      {"all: past reminders file under the latest, a future one wins over the past",
       TaskListPage::all,
       TaskListSort::dueDate,
       {{.id = "past", .reminders = {berlin(10, 9), berlin(12, 9)}, .source = "S"},
        {.id = "mixed", .reminders = {berlin(11, 9), berlin(20, 9)}, .source = "S"},
        {.id = "passed-today", .reminders = {berlin(15, 8), berlin(16, 9)}, .source = "S"},
        {.id = "none", .source = "S"}},
       list({"past", "passed-today", "mixed", "none"})},
      {"all: the due day decides and only that day's reminders give the time",
       TaskListPage::all,
       TaskListSort::dueDate,
       {{.id = "friday-noon", .due = friday, .reminders = {berlin(17, 12)}, .source = "S"},
        {.id = "friday-10", .due = friday, .reminders = {berlin(17, 10), berlin(15, 8)}, .source = "S"},
        {.id = "thursday", .planned = tomorrow, .source = "S"}},
       list({"thursday", "friday-10", "friday-noon"})},
      {"all: sources never interleave, in order of first appearance",
       TaskListPage::all,
       TaskListSort::dueDate,
       {{.id = "s1-late", .due = friday, .source = "S1"},
        {.id = "loose", .due = yesterday},
        {.id = "s2-early", .due = yesterday, .source = "S2"},
        {.id = "s1-early", .due = yesterday, .source = "S1"},
        {.id = "loose2", .due = tomorrow}},
       list({"s1-early", "s1-late", "loose", "loose2", "s2-early"})},
      {"families: a context parent goes with its children where the best child goes",
       TaskListPage::today,
       TaskListSort::dueDate,
       {{.id = "other", .planned = yesterday, .position = 9},
        {.id = "parent", .due = TaskDay{2025, 10, 1}, .position = 0, .context = true},
        {.id = "child2", .planned = kToday, .position = 2, .ancestors = {"parent"}},
        {.id = "child1", .due = TaskDay{2025, 10, 13}, .position = 1, .ancestors = {"parent"}}},
       list({"parent", "child1", "child2", "other"})},
      {"families: keyed by the outermost listed ancestor",
       TaskListPage::all,
       TaskListSort::recentlyAdded,
       {{.id = "lone", .created = 5},
        {.id = "C", .created = 1, .position = 3, .ancestors = {"A", "B"}},
        {.id = "B", .created = 9, .position = 2, .ancestors = {"A"}}},
       list({"B", "C", "lone"})},
      {"families: only context rows, placed by the best of them",
       TaskListPage::all,
       TaskListSort::recentlyAdded,
       {{.id = "x", .created = 5},
        {.id = "p", .created = 9, .position = 0, .context = true},
        {.id = "c", .created = 1, .position = 1, .ancestors = {"p"}, .context = true}},
       list({"p", "c", "x"})},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(order(c.rows, c.page, c.sort), c.expected) << c.name;
}

TEST(TaskOrdering, ComparesRemindersInDifferentZonesAsInstants) {
  std::vector<TaskRecord> rows = {record({.id = "berlin-9"}), record({.id = "london-8:30"})};
  rows[0].block.marks.push_back(TextMark{});
  // By wall clock London's 08:30 would come before Berlin's 09:00. As instants the order is the
  // other way round, and that is the order expected.
  rows[0].block.marks[0].dateMention = DateMention{q("b"), berlin(15, 9), true, q("Europe/Berlin")};
  rows[1].block.marks.push_back(TextMark{});
  // 08:30 in London is 09:30 in Berlin.
  rows[1].block.marks[0].dateMention =
      DateMention{q("l"), wallAt("Europe/London", 2025, 10, 15, 8, 30), true, q("Europe/London")};
  // Puts the London row first, so a sort that merely kept the input order would fail. It comes
  // after the marks are filled in, because those lines address the rows by index.
  std::ranges::reverse(rows);
  const auto sorted = TaskOrdering::sorted(rows, TaskListPage::today, TaskListSort::dueDate, kNow, kBerlin);
  EXPECT_EQ(sorted[0].id(), q("berlin-9"));
}

// Whatever the rows, the result holds each exactly once, keeps every family
// together and is its own order.
TEST(TaskOrdering, IsAPermutationThatKeepsFamiliesTogetherAndIsStable) {
  // The fixed seed repeats the same rows on each run of a build, so a round number in a failure
  // message can be reproduced.
  std::mt19937 random(7);
  const std::vector<TaskListPage> pages = {TaskListPage::today, TaskListPage::all, TaskListPage::completed};
  const std::vector<TaskListSort> sorts = {TaskListSort::dueDate, TaskListSort::recentlyAdded};
  for (int round = 0; round < 300; ++round) {
    std::vector<TaskRecord> rows;
    // Gives 0 to 13 rows, so empty and single-row lists are covered too.
    const int count = static_cast<int>(random() % 14);
    for (int i = 0; i < count; ++i) {
      TaskRecord row = record({.id = "x"});
      // Replaces the shared id "x" with the index. The checks below need unique ids to follow each
      // row.
      row.block.id = QString::number(i);
      // Days run from the 12th to the 18th, three on either side of today.
      auto day = [&] { return std::optional<TaskDay>(TaskDay{2025, 10, 12 + static_cast<int>(random() % 7)}); };
      if (random() % 2) row.block.task->due = day();
      if (random() % 2) row.block.task->planned = day();
      // Only four possible times, so ties are frequent and the keeping of input order is put to
      // the test.
      if (random() % 2) row.block.task->created = Timestamp{double(random() % 4)};
      if (random() % 2) row.block.task->completed = Timestamp{double(random() % 4)};
      if (random() % 3 == 0) {
        TextMark mark;
        mark.dateMention =
            DateMention{q("r"), berlin(12 + static_cast<int>(random() % 7), static_cast<int>(random() % 24)), true,
                        q("Europe/Berlin")};
        row.block.marks.push_back(mark);
      }
      // About a third of the rows get no source, and the rest share three.
      if (random() % 3) row.sourceID = QString::number(random() % 3);
      row.position = static_cast<std::int64_t>(random() % 5);
      // The first row cannot be nested. There is no parent to pick yet, and the modulo below would
      // divide by zero.
      if (i > 0 && random() % 3 == 0) {
        // Nested as the catalogue nests: the parent's chain, then the parent.
        const TaskRecord& parent = rows[random() % rows.size()];
        // If the parent is 2 with ancestors {0}, this row gets {0, 2}, outermost first.
        row.ancestorIDs = parent.ancestorIDs;
        row.ancestorIDs.push_back(parent.id());
        // A family has to share one source. With two, keeping families together and keeping
        // sources apart could not both hold.
        row.sourceID = parent.sourceID;
        // Replaces the random position, so a child comes after its parent. Siblings may still tie.
        row.position = parent.position + 1 + static_cast<std::int64_t>(random() % 2);
        row.isContext = random() % 4 == 0;
      }
      // Added only after its parent was picked, so a row cannot be its own ancestor and chains
      // have no loops.
      rows.push_back(row);
    }
    for (TaskListPage page : pages)
      for (TaskListSort sort : sorts) {
        const auto once = TaskOrdering::sorted(rows, page, sort, kNow, kBerlin);
        std::vector<QString> in;
        std::vector<QString> out;
        for (const auto& row : rows) in.push_back(row.id());
        for (const auto& row : once) out.push_back(row.id());
        // Sorted as a copy, because the family check below still needs the order in out.
        std::vector<QString> sortedOut = out;
        std::ranges::sort(in);
        std::ranges::sort(sortedOut);
        // Equal sorted id lists mean that no row was lost, added or doubled. A failure ends the
        // test here, as the later checks would say little.
        ASSERT_EQ(sortedOut, in) << "round " << round;
        // Sorting a sorted list must change nothing, which also fails if tied rows are swapped.
        EXPECT_EQ(TaskOrdering::sorted(once, page, sort, kNow, kBerlin), once) << "round " << round;
        // Each family (the outermost listed ancestor, else the row) is one run.
        QSet<QString> listed(in.begin(), in.end());
        QHash<QString, QString> familyOf;
        for (const auto& row : once) {
          QString key = row.id();
          // Ancestors run from the outermost inwards, so the first one found among the rows is the
          // family key and the search can stop.
          for (const QString& ancestor : row.ancestorIDs)
            if (listed.contains(ancestor)) {
              key = ancestor;
              break;
            }
          familyOf.insert(row.id(), key);
        }
        // Holds the families whose run has ended. For the families x, x, y, x, the run of x ends
        // at the second row, so the fourth row fails the check.
        QSet<QString> finished;
        for (std::size_t i = 0; i < out.size(); ++i) {
          const QString& family = familyOf.value(out[i]);
          EXPECT_FALSE(finished.contains(family)) << "round " << round;
          // A run ends at the last row or where the next row belongs to another family. Testing
          // for the last row first keeps out[i + 1] in range.
          if (i + 1 == out.size() || familyOf.value(out[i + 1]) != family) finished.insert(family);
        }
      }
  }
}

} // namespace task_ordering_test

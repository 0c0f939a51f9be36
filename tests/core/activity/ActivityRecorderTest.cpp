// Recording an undo step: each case changes a small library, takes the step
// between the two values through the real history diff, and looks at what
// the ledger stored.
#include "core/activity/ActivityRecorder.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/history/EntryComputation.h"
#include "core/model/TableCells.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

const QTimeZone kZone("Europe/Berlin");
// Noon UTC of day 20000 after 1 January 1970, which is 4 October 2024. Berlin is still on summer
// time, two hours ahead, and the local day is 20000 too. The id and offset checks further down
// depend on both.
const Timestamp kAt = Timestamp::fromUnixSeconds(20000 * 86400.0 + 12 * 3600);

Block paragraph(const QString& id, const QString& text) {
  return Block::make(id, BlockKind::paragraph, text);
}

// Gives the block its planning from the start, because editTask reads it without asking whether it
// is there.
Block todo(const QString& id, const QString& text, bool standalone = false) {
  Block block = Block::make(id, BlockKind::todo, text);
  block.task = TaskPlanning::make(standalone, Timestamp{1});
  return block;
}

void putThought(Collection& library, const QString& id, const QString& title, const std::vector<Block>& blocks) {
  // The title is marked as chosen by the user because a change of an automatic title records
  // nothing, and the rename cases would then stay empty.
  Thought thought{.id = id, .title = title, .titleIsUserChosen = true};
  for (const Block& block : blocks) {
    // A block has to be entered twice, as an id in the thought's order and as a value in the
    // library's map.
    thought.blocks.push_back(block.id);
    library.blocks.set(block.id, block);
  }
  library.thoughts.set(id, thought);
}

// The saved flag matters to what is recorded: changes to an exploring workspace add no event until
// it is saved.
Workspace workspace(const QString& id, const QString& title, bool saved) {
  Workspace made;
  made.id = id;
  made.title = title;
  made.saved = saved;
  return made;
}

// Notes (T): paragraphs P1, P2 and the to-do K; a standalone to-do S; a
// heading H in Notes too; the saved workspace W and the exploring one X.
Collection baseLibrary() {
  Collection library;
  putThought(library, "T", "Notes",
             {paragraph("P1", "First"), paragraph("P2", "Second"), todo("K", "Buy milk"),
              Block::make("H", BlockKind::heading1, "Heading")});
  // The standalone to-do goes into the block map alone and no thought lists it, which is why its
  // events have the target "task:S" and not a thought.
  const Block standalone = todo("S", "Water plants", true);
  library.blocks.set(standalone.id, standalone);
  library.workspaces.set("W", workspace("W", "Garden", true));
  library.workspaces.set("X", workspace("X", "Exploring", false));
  return library;
}

// Changes a copy of the block and puts it back under the same id. The id must exist in the
// library, as the result of the search is used unchecked.
template <class F>
void editBlock(Collection& library, const QString& id, F change) {
  Block block = *library.blocks.find(id);
  change(block);
  library.blocks.set(id, block);
}

template <class F>
void editThought(Collection& library, const QString& id, F change) {
  Thought thought = *library.thoughts.find(id);
  change(thought);
  library.thoughts.set(id, thought);
}

// Works for blocks that have planning, such as K and S. A paragraph has none, and its empty value
// must not be read.
template <class F>
void editTask(Collection& library, const QString& id, F change) {
  editBlock(library, id, [&](Block& block) { change(*block.task); });
}

// Changes two things, the block map and the thought's list. Adding a paragraph this way therefore
// leads to two edits of the thought with one id, of which the ledger keeps one event.
void addBlock(Collection& library, const QString& thoughtID, const Block& block) {
  library.blocks.set(block.id, block);
  editThought(library, thoughtID, [&](Thought& thought) { thought.blocks.push_back(block.id); });
}

std::vector<ActivityEvent> storedInOrder(const ActivityLedger& ledger) {
  std::vector<ActivityEvent> events;
  for (const auto& [id, event] : ledger.events) events.push_back(event);
  // Reading the number unchecked is fine for ledgers filled by recording, because appending gives
  // each stored event one.
  std::ranges::sort(events, {}, [](const ActivityEvent& e) { return *e.sequence; });
  return events;
}

// "kind target task", task "-" when absent.
std::string described(const ActivityEvent& event) {
  return std::string(rawString(event.kind)) + " " + event.target.id().toStdString() + " " +
         event.taskID.value_or("-").toStdString();
}

// Keeps the ledger beside the sorted events and their short texts, so a test can also look at the
// counter or compare the whole ledger.
struct Recorded {
  ActivityLedger ledger;
  std::vector<ActivityEvent> events;
  std::vector<std::string> described;
};

// Records the step from one library to the other in a fresh ledger, always as operation "OP" on
// device "D" at kAt. The diff supplies what changed, and the library after the step is handed over
// with it.
Recorded record(const Collection& before, const Collection& after, std::optional<QString> workspaceID = std::nullopt,
                bool enabled = true) {
  Recorded result{newActivityLedger(Timestamp{0}, enabled), {}, {}};
  const HistoryEntry entry = historyEntryBetween(before, after, "Step", std::nullopt, kAt);
  recordActivityOfStep(result.ledger, entry, after, "OP", "D", workspaceID, kAt, DayCalendar(kZone));
  result.events = storedInOrder(result.ledger);
  for (const ActivityEvent& event : result.events) result.described.push_back(described(event));
  return result;
}

// The change is applied to a copy of the base library. The expected texts stand in the order of
// their sequence numbers, and an empty list means that the step records nothing.
struct StepCase {
  const char* name;
  std::function<void(Collection&)> change;
  std::vector<std::string> expected;
};

TEST(ActivityRecorder, WhatEachStepRecords) {
  const TaskDay monday{2024, 9, 30};
  const TaskDay tuesday{2024, 10, 1};
  const StepCase cases[] = {
      {"typing in a paragraph",
       [](Collection& l) { editBlock(l, "P1", [](Block& b) { b.text += "!"; }); },
       {"edited thought:T -"}},
      {"adding a paragraph (two edits, one id)",
       [](Collection& l) { addBlock(l, "T", paragraph("P3", "Third")); },
       {"edited thought:T -"}},
      {"removing a block",
       [](Collection& l) {
         // The id has to leave the thought's list as well, or the thought would name a block that
         // no longer exists.
         l.blocks.remove("P2");
         editThought(l, "T", [](Thought& t) { std::erase(t.blocks, QStringLiteral("P2")); });
       },
       {"edited thought:T -"}},
      {"adding a to-do only",
       [](Collection& l) { addBlock(l, "T", todo("K2", "Call mum")); },
       {"created thought:T K2"}},
      {"adding a to-do and typing elsewhere",
       [](Collection& l) {
         // Adding a to-do also changes the thought's list, which alone is not reported as an edit.
         // Here an existing paragraph changed too, so the edit stays beside the new task.
         addBlock(l, "T", todo("K2", "Call mum"));
         editBlock(l, "P1", [](Block& b) { b.text += "!"; });
       },
       {"created thought:T K2", "edited thought:T -"}},
      {"adding a to-do and ticking another",
       [](Collection& l) {
         // Ticking another to-do is a task event of its own and does not count as writing, so no
         // edit of the thought appears.
         addBlock(l, "T", todo("K2", "Call mum"));
         editBlock(l, "K", [](Block& b) { b.checked = true; });
       },
       {"completed thought:T K", "created thought:T K2"}},
      {"adding a to-do and turning a paragraph into a heading",
       [](Collection& l) {
         // A paragraph turned into a heading keeps its text, yet this counts as an edit of the
         // thought.
         addBlock(l, "T", todo("K2", "Call mum"));
         editBlock(l, "P2", [](Block& b) { b.kind = BlockKind::heading2; });
       },
       {"created thought:T K2", "edited thought:T -"}},
      {"a new thought with paragraphs and a to-do",
       [](Collection& l) {
         // A new thought is one event. Neither its paragraphs nor its to-do add events of their
         // own.
         putThought(l, "N", "New", {paragraph("N1", "a"), paragraph("N2", "b"), paragraph("N3", "c"), todo("N4", "d")});
       },
       {"created thought:N -"}},
      {"ticking",
       [](Collection& l) { editBlock(l, "K", [](Block& b) { b.checked = true; }); },
       {"completed thought:T K"}},
      {"ticking and retyping",
       [](Collection& l) {
         // One block gives two events here, because ticking and retyping are different kinds and
         // so have different ids.
         editBlock(l, "K", [](Block& b) {
           b.checked = true;
           b.text = "Buy oat milk";
         });
       },
       {"completed thought:T K", "edited thought:T K"}},
      {"planning",
       [&](Collection& l) { editTask(l, "K", [&](TaskPlanning& t) { t.planned = monday; }); },
       {"planned thought:T K"}},
      {"only a due day",
       [&](Collection& l) { editTask(l, "K", [&](TaskPlanning& t) { t.due = tuesday; }); },
       {"planned thought:T K"}},
      {"completion date, reminder following, inline reminder id alone",
       [](Collection& l) {
         // These three fields do not count as planning on their own. The cases above show that a
         // planned day or a due day does.
         editTask(l, "K", [](TaskPlanning& t) {
           t.completed = Timestamp{9};
           t.reminderFollowsPlan = true;
           t.followingInlineReminderID = "R";
         });
       },
       {}},
      {"a paragraph becomes a to-do",
       [](Collection& l) {
         // A block that turns into a to-do is reported as a created task under its old id P2, not
         // as an edit.
         editBlock(l, "P2", [](Block& b) {
           b.kind = BlockKind::todo;
           b.task = TaskPlanning::make(false, Timestamp{2});
         });
       },
       {"created thought:T P2"}},
      {"a to-do becomes a paragraph",
       [](Collection& l) {
         // Kind and planning go together in both directions. After the step K is no longer a task,
         // so the edit belongs to the thought and names no task.
         editBlock(l, "K", [](Block& b) {
           b.kind = BlockKind::paragraph;
           b.task.reset();
         });
       },
       {"edited thought:T -"}},
      {"ticking a standalone task",
       [](Collection& l) { editBlock(l, "S", [](Block& b) { b.checked = true; }); },
       {"completed task:S -"}},
      {"trashing a thought",
       [](Collection& l) { editThought(l, "T", [](Thought& t) { t.trashed = Timestamp{5}; }); },
       {"trashed thought:T -"}},
      {"trashing and renaming in one step",
       [](Collection& l) {
         // Both changes hit the same thought, and trashing takes precedence: the rename leaves no
         // event.
         editThought(l, "T", [](Thought& t) {
           t.trashed = Timestamp{5};
           t.title = "Renamed";
         });
       },
       {"trashed thought:T -"}},
      {"renaming with a chosen title",
       [](Collection& l) { editThought(l, "T", [](Thought& t) { t.title = "Ideas"; }); },
       {"renamed thought:T -"}},
      {"an automatic title changing",
       [](Collection& l) {
         // The mark is removed together with the new title, so the state after the step has an
         // automatic title and the change is not a rename.
         editThought(l, "T", [](Thought& t) {
           t.title = "Ideas";
           t.titleIsUserChosen.reset();
         });
       },
       {}},
      {"a to-do to the trash", [](Collection& l) { l.trashBlocks.set("K", Timestamp{5}); }, {"trashed thought:T K"}},
      {"a heading to the trash", [](Collection& l) { l.trashBlocks.set("H", Timestamp{5}); }, {}},
      {"deleting a thought for good",
       [](Collection& l) {
         // The blocks go first because the loop reads their ids from the thought, which must still
         // be in the library until the loop ends.
         for (const QString& id : l.thoughts.find("T")->blocks) l.blocks.remove(id);
         l.thoughts.remove("T");
       },
       {}},
      {"saving an exploring workspace",
       [](Collection& l) { l.workspaces.set("X", workspace("X", "Exploring", true)); },
       {"created workspace:X -"}},
      {"renaming an exploring workspace",
       [](Collection& l) { l.workspaces.set("X", workspace("X", "Other", false)); },
       {}},
      {"renaming a saved workspace by hand",
       [](Collection& l) {
         // The title of a saved workspace changes and is marked as typed by hand. The same kind of
         // change to the exploring workspace above records nothing.
         Workspace renamed = workspace("W", "Allotment", true);
         renamed.manualTitle = true;
         l.workspaces.set("W", renamed);
       },
       {"renamed workspace:W -"}},
      {"moving cards on a saved workspace",
       [](Collection& l) {
         // Title and saved flag stay as they were. Zoom and cards are layout, which is not
         // recorded.
         Workspace moved = workspace("W", "Garden", true);
         moved.zoom = 2;
         moved.cards.push_back(Card{});
         l.workspaces.set("W", moved);
       },
       {}},
  };
  for (const StepCase& c : cases) {
    // Each case starts from a new library, so no change carries over into the next one.
    const Collection before = baseLibrary();
    Collection after = before;
    c.change(after);
    // The comparison includes the order, so a case with two events also fixes which of them is
    // recorded first.
    EXPECT_THAT(record(before, after).described, ElementsAreArray(c.expected)) << c.name;
  }
}

TEST(ActivityRecorder, ReplacedEventsStillUseSequenceNumbers) {
  const Collection before = baseLibrary();
  Collection after = before;
  // The new block and the thought's longer list each lead to an edit with the same id. The second
  // replaces the first, which leaves one event and a counter of 2.
  addBlock(after, "T", paragraph("P3", "Third"));
  const Recorded recorded = record(before, after);
  EXPECT_EQ(recorded.ledger.events.size(), 1);
  EXPECT_EQ(recorded.ledger.sequence, 2);
}

TEST(ActivityRecorder, FieldsOfTaskEvents) {
  const Collection before = baseLibrary();
  Collection after = before;
  // K belongs to the thought and S stands alone, so one step shows both ways a task event is
  // filled in.
  editBlock(after, "K", [](Block& b) { b.checked = true; });
  editBlock(after, "S", [](Block& b) { b.checked = true; });
  const Recorded ticked = record(before, after);
  ASSERT_EQ(ticked.events.size(), 2u);
  const ActivityEvent& inThought = ticked.events[0];
  // For a task inside a thought, the title is the thought's and the to-do's text goes into the
  // task title.
  EXPECT_EQ(inThought.title, "Notes");
  EXPECT_EQ(inThought.taskTitle, "Buy milk");
  const ActivityEvent& standalone = ticked.events[1];
  // For a standalone task the task itself is the target. Its text becomes the title, and the task
  // fields stay empty.
  EXPECT_EQ(standalone.title, "Water plants");
  EXPECT_FALSE(standalone.taskID || standalone.taskTitle);
  // The id still has "S" in the task's place, although the event's task field is empty.
  EXPECT_TRUE(standalone.id.startsWith("OP/task:S/completed/S/")) << standalone.id.toStdString();

  // Every event of one call shares time, zone, offset and day.
  for (const ActivityEvent& event : ticked.events) {
    EXPECT_EQ(event.time, kAt);
    EXPECT_EQ(event.zone, "Europe/Berlin");
    // 7200 seconds are the two hours of Berlin summer time on that day.
    EXPECT_EQ(event.offset, 7200);
    // 20000 is the day number of kAt, followed by the epoch of a fresh ledger.
    EXPECT_TRUE(event.id.endsWith("/20000/initial"));
    EXPECT_EQ(event.operationID, "OP");
    EXPECT_EQ(event.deviceID, "D");
  }
}

TEST(ActivityRecorder, ScheduledDaysOfPlanningEvents) {
  const TaskDay monday{2024, 9, 30};
  const TaskDay tuesday{2024, 10, 1};
  const Collection base = baseLibrary();
  // The libraries build on each other: moving and removing the plan both start from the one where
  // K is already planned for Monday, while the due day is set on the plain base.
  Collection planned = base;
  editTask(planned, "K", [&](TaskPlanning& t) { t.planned = monday; });
  Collection moved = planned;
  editTask(moved, "K", [&](TaskPlanning& t) { t.planned = tuesday; });
  Collection unplanned = planned;
  editTask(unplanned, "K", [](TaskPlanning& t) { t.planned.reset(); });
  Collection dueOnly = base;
  editTask(dueOnly, "K", [&](TaskPlanning& t) { t.due = tuesday; });

  struct Step {
    const char* name;
    const Collection& before;
    const Collection& after;
    ActivityKind kind;
    std::optional<TaskDay> day;
  } steps[] = {
      {"planned", base, planned, ActivityKind::planned, monday},
      {"moved", planned, moved, ActivityKind::rescheduled, tuesday},
      {"plan removed", planned, unplanned, ActivityKind::rescheduled, std::nullopt},
      {"due only", base, dueOnly, ActivityKind::planned, tuesday},
  };
  // A first day counts as planning, and changing or removing an existing plan counts as
  // rescheduling. The event carries the day valid after the step, so none after a removal, and the
  // due day when there is no planned one.
  for (const Step& step : steps) {
    const Recorded recorded = record(step.before, step.after);
    ASSERT_EQ(recorded.events.size(), 1u) << step.name;
    EXPECT_EQ(recorded.events[0].kind, step.kind) << step.name;
    EXPECT_EQ(recorded.events[0].scheduledDay, step.day) << step.name;
  }
}

TEST(ActivityRecorder, RenamesKeepThePreviousTitle) {
  QString longTitle;
  // 400 characters exceed the 320 that are kept of a title, so the cut can be seen.
  for (int i = 0; i < 400; ++i) longTitle += u'x';
  Collection before = baseLibrary();
  // The long title belongs to the state before the step. The step itself only replaces it with
  // "Ideas".
  editThought(before, "T", [&](Thought& t) { t.title = longTitle; });
  Collection after = before;
  editThought(after, "T", [](Thought& t) { t.title = "Ideas"; });
  const Recorded renamed = record(before, after);
  ASSERT_EQ(renamed.events.size(), 1u);
  // The previous title is cut to its first 320 characters.
  EXPECT_EQ(renamed.events[0].previousTitle, longTitle.left(320));
  EXPECT_EQ(renamed.events[0].title, "Ideas");
}

TEST(ActivityRecorder, TheSavedWorkspaceThatWasCurrentGoesWithEveryEvent) {
  QString longTitle;
  // With 330 characters the workspace's title is also over the limit, so the events must carry its
  // first 320.
  for (int i = 0; i < 330; ++i) longTitle += u'w';
  Collection before = baseLibrary();
  before.workspaces.set("W", workspace("W", longTitle, true));
  Collection after = before;
  // An edit and a ticked task make two events of different kinds, and both must name the
  // workspace.
  editBlock(after, "P1", [](Block& b) { b.text += "!"; });
  editBlock(after, "K", [](Block& b) { b.checked = true; });

  const Recorded inSaved = record(before, after, "W");
  ASSERT_EQ(inSaved.events.size(), 2u);
  for (const ActivityEvent& event : inSaved.events) {
    EXPECT_EQ(event.workspaceID, "W");
    EXPECT_EQ(event.workspaceTitle, longTitle.left(320));
  }
  // X exists but is not saved, and the other id is not in the library at all. In both cases the
  // events carry neither id nor title of a workspace.
  for (const char* other : {"X", "MISSING"})
    for (const ActivityEvent& event : record(before, after, QString::fromLatin1(other)).events)
      EXPECT_FALSE(event.workspaceID || event.workspaceTitle) << other;
}

TEST(ActivityRecorder, NothingWhileRecordingIsOff) {
  const Collection before = baseLibrary();
  Collection after = before;
  editBlock(after, "P1", [](Block& b) { b.text += "!"; });
  // The step holds an edit and a new thought, both of which would be recorded if the switch were
  // on.
  putThought(after, "N", "New", {paragraph("N1", "a")});
  const Recorded off = record(before, after, "W", false);
  // Equality with a fresh ledger means that the counter has not moved either.
  EXPECT_EQ(off.ledger, newActivityLedger(Timestamp{0}, false));
}

// A step that only retyped table cells holds them as cell changes, not as
// whole blocks: built here as the editor files it, beside whatever else the
// same step changed through the diff.
TEST(ActivityRecorder, RetypedCellsEditTheirTablesOwner) {
  const Block table = Block::make("TB", BlockKind::table, "", {}, false, 0, {{"a", "b"}, {"c", "d"}});
  Collection base = baseLibrary();
  // The table is in the library before the step, so the diff does not see it as added.
  addBlock(base, "T", table);
  // The address is row 1, column 0, the first cell of the second row. It holds "c" in the table TB
  // and "y" in NT, which the texts in the cases have to match.
  const auto retyped = [](const QString& key, const QString& before, const QString& after) {
    return CellChange{key, CellAddress{1, 0}, CellText{before, {}}, CellText{after, {}}};
  };
  struct CellCase {
    const char* name;
    std::function<void(Collection&)> otherChanges;
    std::vector<CellChange> cells;
    std::vector<std::string> expected;
  };
  const CellCase cases[] = {
      {"one cell retyped", [](Collection&) {}, {retyped("TB", "c", "cd")}, {"edited thought:T -"}},
      {"two cells of one table, one event",
       [](Collection&) {},
       {retyped("TB", "c", "cd"), CellChange{"TB", CellAddress{0, 1}, CellText{"b", {}}, CellText{"", {}}}},
       {"edited thought:T -"}},
      {"a cell change that changes nothing", [](Collection&) {}, {retyped("TB", "c", "c")}, {}},
      {"a cell of a table in a thought the step created",
       [](Collection& l) {
         // The table is created in the same step as the cell change, so the change is covered by
         // the thought's creation and adds no edit.
         putThought(l, "N", "New", {Block::make("NT", BlockKind::table, "", {}, false, 0, {{"x"}, {"y"}})});
       },
       {retyped("NT", "y", "yz")},
       {"created thought:N -"}},
      // The cell is writing changed beside the new task, so the thought's
      // edit is kept.
      {"a to-do added and a cell retyped",
       [](Collection& l) { addBlock(l, "T", todo("K2", "Call mum")); },
       {retyped("TB", "c", "cd")},
       {"created thought:T K2", "edited thought:T -"}},
  };
  for (const CellCase& c : cases) {
    Collection after = base;
    c.otherChanges(after);
    // The diff is taken before the cell texts are written into the blocks. Taken afterwards, it
    // would hold the retyped table as a changed block, and the cell changes would no longer be the
    // sole trace of it.
    HistoryEntry entry = historyEntryBetween(base, after, "Step", std::nullopt, kAt);
    entry.cells = c.cells;
    for (const CellChange& cell : c.cells) {
      // The library after the step must show the new texts, because recording gets it together
      // with the entry. The table has to exist by now, which for NT means that the other changes
      // ran first.
      Block block = *after.blocks.find(cell.key);
      after.blocks.set(cell.key, cellWith(block, cell.at, cell.after));
    }
    ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
    // Recording is called directly, since the record helper makes its own entry and would leave
    // out the cell changes.
    recordActivityOfStep(ledger, entry, after, "OP", "D", std::nullopt, kAt, DayCalendar(kZone));
    std::vector<std::string> got;
    for (const ActivityEvent& event : storedInOrder(ledger)) got.push_back(described(event));
    EXPECT_THAT(got, ElementsAreArray(c.expected)) << c.name;
  }
}

TEST(TaskOnlyEdit, DropsTheThoughtsEditOnlyWhenNoExistingBlockChanged) {
  const ActivityTarget thought = ActivityTarget::thought("T");
  const DayCalendar calendar(kZone);
  // The generation "G" has no effect here, because these events are judged by the test object and
  // never offered to a ledger.
  const auto make = [&](ActivityKind kind, std::optional<QString> task, const ActivityTarget& target) {
    return ActivityEvent::make("OP", "G", "D", target, kind, u"t", kAt, calendar, std::move(task));
  };
  const ActivityEvent edit = make(ActivityKind::edited, std::nullopt, thought);
  // The thought's edit can be dropped because a created task for the same thought stands beside
  // it.
  const std::vector<ActivityEvent> candidates{edit, make(ActivityKind::created, "K2", thought)};

  const Collection before = baseLibrary();
  Collection added = before;
  addBlock(added, "T", todo("K2", "Call mum"));
  // Nothing changed but the new to-do and the thought's list that names it, so the edit would only
  // repeat the task's event.
  EXPECT_TRUE(TaskOnlyEditTest(historyEntryBetween(before, added, "s", std::nullopt, kAt), candidates).drops(edit));

  Collection ticked = added;
  // Ticking and planning K change an existing block, but not its writing. The edit is still
  // dropped.
  editBlock(ticked, "K", [](Block& b) {
    b.checked = true;
    b.task->planned = TaskDay{2024, 1, 1};
  });
  EXPECT_TRUE(TaskOnlyEditTest(historyEntryBetween(before, ticked, "s", std::nullopt, kAt), candidates).drops(edit));

  Collection retyped = added;
  // New text in an existing paragraph is real writing, so the edit must survive although a task
  // was created as well.
  editBlock(retyped, "P2", [](Block& b) { b.text = "changed"; });
  EXPECT_FALSE(TaskOnlyEditTest(historyEntryBetween(before, retyped, "s", std::nullopt, kAt), candidates).drops(edit));

  // Without a created task for the same target, nothing is dropped.
  const std::vector<ActivityEvent> elsewhere{edit, make(ActivityKind::created, "K2", ActivityTarget::thought("U"))};
  EXPECT_FALSE(TaskOnlyEditTest(historyEntryBetween(before, added, "s", std::nullopt, kAt), elsewhere).drops(edit));
  // Task events themselves are never dropped.
  EXPECT_FALSE(TaskOnlyEditTest(historyEntryBetween(before, added, "s", std::nullopt, kAt), candidates)
                   .drops(make(ActivityKind::edited, "K", thought)));
}

} // namespace

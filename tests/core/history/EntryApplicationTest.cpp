/*
 * Checks how an entry computed between two libraries is undone or redone on a library that may
 * have been edited since. Most cases sit in a table pairing a step with a later edit; the
 * parameterized test computes the step's entry, applies it to the edited library and expects
 * either a refusal or the result of making the later edit on the far side of the step. The tests
 * after it cover entries without changes, connections, and how much of the library is read when
 * only touched thoughts are reconciled. The edits name fixture records by id, so the table and the
 * fixture have to change together.
 */
#include "core/history/EntryApplication.h"
#include "core/history/EntryComputation.h"
#include "core/model/ThoughtReferences.h"

#include "tests/core/history/HistoryTesting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::testing;

namespace {

using Edit = std::function<void(Collection&)>;

// The fixture starts on the first day; the other two let a step and a later edit each move it
// somewhere different.
const TaskDay kDay1{2025, 3, 1};
const TaskDay kDay2{2025, 3, 2};
const TaskDay kDay3{2025, 3, 3};

// B2 is given a planning with a planned day and B1 is given none, so the cases can tell changing a
// planning apart from adding one.
Collection base() {
  Block todo = Block::make("B2", BlockKind::todo, "task");
  todo.task = TaskPlanning::make(false, Timestamp{50});
  todo.task->planned = kDay1;
  return library({thought("T1", {"B1", "B2"}, "Plan"), thought("T2", {"B3"})},
                 {Block::make("B1", BlockKind::todo, "one"), todo, paragraph("B3", "three")});
}

// The closure copies its strings, because the table keeps it long after the arguments are gone. It
// leaves titleIsUserChosen alone, which the creation cases depend on.
Edit title(const QString& id, const QString& text) {
  return [=](Collection& l) { edit(l.thoughts, id, [&](Thought& t) { t.title = text; }); };
}
Edit text(const QString& id, const QString& text) {
  return [=](Collection& l) { edit(l.blocks, id, [&](Block& b) { b.text = text; }); };
}
// A block without a planning gets a fresh one first, so the same edit can add or change. A step
// and a later edit on B1 therefore both start from make(false, nullopt) when each runs on its own
// side.
Edit planning(const QString& id, std::function<void(TaskPlanning&)> change) {
  return [=](Collection& l) {
    edit(l.blocks, id, [&](Block& b) {
      TaskPlanning p = b.task.value_or(TaskPlanning::make(false, std::nullopt));
      change(p);
      b.task = p;
    });
  };
}
// T3 is not in the fixture, so this is a creation unless it runs twice. The default change is an
// empty function, and calling one throws, hence the test before the call.
Edit newThought(std::function<void(Thought&)> change = {}) {
  return [=](Collection& l) {
    Thought t = thought("T3", {}, "Generated");
    if (change) change(t);
    l.thoughts.set("T3", t);
  };
}
// The key comes from the ends, t:T1|t:T2, so running this twice writes the same record. A case
// below removes the connection by that literal key.
Edit manualConnection(std::optional<bool> manual = std::nullopt) {
  return [=](Collection& l) {
    const Connection c{ContentRef::thought("T1"), ContentRef::thought("T2"), manual};
    l.connections.set(c.id(), c);
  };
}
Edit trash(const QString& id, double at) {
  return [=](Collection& l) { l.trashBlocks.set(id, {at}); };
}
// Needs a library that has a location index, since the optional is dereferenced unchecked.
Edit location(const QString& id, BlockLocation where) {
  return [=](Collection& l) { l.blockLocations->set(id, where); };
}
// Runs a before b on the same library, giving one entry with changes in two lists.
Edit both(Edit a, Edit b) {
  return [=](Collection& l) { a(l), b(l); };
}
// For cases where the library is still exactly as the step left it. It has to stand above the
// table, which copies it while being initialised.
const Edit nothing = [](Collection&) {};

// commutes: the result equals the later edit applied to the library on the
// far side of the entry (the entry and the later edit commute).
enum class Expect { commutes, misfit };

// The step runs on the fixture to produce the entry. The later edit runs twice: on the library the
// entry is applied to, and on the far side to build the expected result.
struct ApplicationCase {
  const char* name;
  Edit step;
  Edit since;
  Traversal direction;
  Expect expect;
};

// A value the step changed must still be what the step left, while other values in the same record
// may have moved on. B1 going from one to a and then to b refuses the undo, because b is found
// where a was expected. Redoing a creation refuses whenever the key is taken, even by an equal
// record. Undoing the creation of a thought tolerates a new opened date or generated title, but
// not a new title once the thought is imported or its title was chosen by the user.
const ApplicationCase kApplicationCases[] = {
    {"title undone keeps later trash date", title("T1", "Plan B"),
     [](Collection& l) { edit(l.thoughts, "T1", [](Thought& t) { t.trashed = Timestamp{300}; }); }, Traversal::undo,
     Expect::commutes},
    {"title changed again", title("T1", "Plan B"), title("T1", "Plan C"), Traversal::undo, Expect::misfit},
    {"creation undone after opening", newThought(),
     [](Collection& l) { edit(l.thoughts, "T3", [](Thought& t) { t.opened = {999}; }); }, Traversal::undo,
     Expect::commutes},
    {"creation undone after generated title changed", newThought(), title("T3", "Generated 2"), Traversal::undo,
     Expect::commutes},
    {"imported creation, title changed", newThought([](Thought& t) { t.importedSource = ImportedSource{}; }),
     title("T3", "Other"), Traversal::undo, Expect::misfit},
    {"chosen title creation, title changed", newThought([](Thought& t) { t.titleIsUserChosen = true; }),
     title("T3", "Other"), Traversal::undo, Expect::misfit},
    {"title chosen since creation", newThought(),
     [](Collection& l) { edit(l.thoughts, "T3", [](Thought& t) { t.title = "Mine", t.titleIsUserChosen = true; }); },
     Traversal::undo, Expect::misfit},
    {"text undone keeps later check mark", text("B2", "task!"),
     [](Collection& l) { edit(l.blocks, "B2", [](Block& b) { b.checked = true; }); }, Traversal::undo,
     Expect::commutes},
    {"check mark undone keeps later text",
     [](Collection& l) { edit(l.blocks, "B2", [](Block& b) { b.checked = true; }); }, text("B2", "edited"),
     Traversal::undo, Expect::commutes},
    {"text changed again", text("B1", "a"), text("B1", "b"), Traversal::undo, Expect::misfit},
    {"planned day undone keeps later reminder", planning("B2", [](TaskPlanning& p) { p.planned = kDay2; }),
     planning("B2",
              [](TaskPlanning& p) {
                // The step moved the planned day from 1 to 2 March. Undoing it must bring back 1
                // March and leave this reminder, although both belong to one planning.
                p.reminder = DateMention{"R", {700}, true, "UTC"};
              }),
     Traversal::undo, Expect::commutes},
    {"planned day changed again", planning("B2", [](TaskPlanning& p) { p.planned = kDay2; }),
     planning("B2", [](TaskPlanning& p) { p.planned = kDay3; }), Traversal::undo, Expect::misfit},
    {"added planning undone goes away", planning("B1", [](TaskPlanning& p) { p.created = Timestamp{60}; }), nothing,
     Traversal::undo, Expect::commutes},
    {"added planning undone keeps later deadline", planning("B1", [](TaskPlanning& p) { p.created = Timestamp{60}; }),
     planning("B1", [](TaskPlanning& p) { p.due = kDay3; }), Traversal::undo, Expect::commutes},
    {"block created under a used key, equal record", [](Collection& l) { l.blocks.set("B9", paragraph("B9", "x")); },
     [](Collection& l) { l.blocks.set("B9", paragraph("B9", "x")); }, Traversal::redo, Expect::misfit},
    {"thought created under a used key, equal record", newThought(), newThought(), Traversal::redo, Expect::misfit},
    {"trash date created under a used key", trash("B1", 300), trash("B1", 300), Traversal::redo, Expect::misfit},
    {"manual connection creation undone", manualConnection(), nothing, Traversal::undo, Expect::commutes},
    {"manual connection (flag true) creation undone", manualConnection(true), nothing, Traversal::undo,
     Expect::commutes},
    {"manual connection removed since", manualConnection(), [](Collection& l) { l.connections.remove("t:T1|t:T2"); },
     Traversal::undo, Expect::misfit},
    {"manual connection creation redone while one is stored", manualConnection(), manualConnection(), Traversal::redo,
     Expect::misfit},
    {"trashing undone after the date changed", trash("B1", 300), trash("B1", 400), Traversal::undo, Expect::misfit},
    {"location moved again since", location("B3", {"T1", 2}), location("B3", {"T1", 5}), Traversal::undo,
     Expect::misfit},
    {"removed location no longer stored", location("B9", {"T1", 2}),
     [](Collection& l) { l.blockLocations->remove("B9"); }, Traversal::undo, Expect::misfit},
    {"block misfit after thought changes went through", both(title("T1", "X"), text("B1", "a")), text("B1", "b"),
     Traversal::undo, Expect::misfit},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type; failures then print the case's name.
void PrintTo(const ApplicationCase& c, std::ostream* os) {
  *os << c.name;
}

class EntryApplicationCase : public ::testing::TestWithParam<ApplicationCase> {};

// For an undo the present library is the step's after side plus the later edit, and the expected
// one is the before side plus the same edit. With the title going from Plan to Plan B and a trash
// date of 300 set later, the result must hold Plan and 300.
TEST_P(EntryApplicationCase, AppliesFieldByFieldOrRefuses) {
  const ApplicationCase& c = GetParam();
  const Collection before = base();
  Collection after = before;
  c.step(after);
  const HistoryEntry entry = historyEntryBetween(before, after, "Step", std::nullopt, {1});
  // A step that changed nothing would give an empty entry and leave the case with nothing to test.
  ASSERT_FALSE(entry.isEmpty());

  Collection present = c.direction == Traversal::undo ? after : before;
  c.since(present);
  // Kept for comparison because a misfit may turn up after other changes already went through; the
  // caller's library must stay as it was either way.
  const Collection untouched = present;
  const std::optional<Collection> result = applyHistoryEntry(entry, present, c.direction);
  EXPECT_EQ(present, untouched);
  if (c.expect == Expect::misfit) {
    EXPECT_FALSE(result.has_value());
    return;
  }
  Collection expected = c.direction == Traversal::undo ? before : after;
  c.since(expected);
  // Applying an entry also reconciles references, so the expected library, made by plain edits,
  // needs the same rebuild before the two are compared whole.
  rebuildNativeReferences(expected);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryApplicationCase, ::testing::ValuesIn(kApplicationCases), CaseName());

TEST(EntryApplication, EntryWithoutChangesOnlyAddsTheLocationIndex) {
  Collection library = base();
  library.blockLocations.reset();
  const HistoryEntry entry = historyEntryBetween(library, library, "Nothing", std::nullopt, {1});
  const auto result = applyHistoryEntry(entry, library, Traversal::undo);
  ASSERT_TRUE(result.has_value());
  // The index is added empty and not filled from the thoughts, which list three blocks.
  EXPECT_EQ(result->blockLocations, Collection::Locations());
  Collection expected = library;
  expected.blockLocations.emplace();
  EXPECT_EQ(*result, expected);
}

// The connection is not manual and differs only in its reference blocks, B1 against B1 and B2.
TEST(EntryApplication, ReferenceOnlyConnectionChangesAreLeftToTheRebuild) {
  Collection before = base();
  const Connection reference{ContentRef::thought("T1"), ContentRef::thought("T2"), false, std::vector<QString>{"B1"}};
  before.connections.set(reference.id(), reference);
  Collection after = before;
  edit(after.connections, reference.id(), [](Connection& c) { c.referenceBlocks->push_back("B2"); });
  const HistoryEntry entry = historyEntryBetween(before, after, "Links", std::nullopt, {1});

  // A manual connection missing like this refuses the undo, as a table case shows; a reference one
  // must not.
  Collection present = after;
  present.connections.remove(reference.id());
  const auto result = applyHistoryEntry(entry, present, Traversal::undo);
  ASSERT_TRUE(result.has_value()) << "skipped whatever the present connection looks like";
  EXPECT_FALSE(result->connections.contains(reference.id())) << "no link in the writing backs it";
}

// The stored record has the manual flag and a reference block set, yet the redo leaves both absent
// and keeps only the two ends.
TEST(EntryApplication, RedoOfAManualConnectionWritesOnlyItsEnds) {
  Collection before = base();
  Collection after = before;
  const Connection made{ContentRef::thought("T2"), ContentRef::thought("T1"), true, std::vector<QString>{"B9"}};
  after.connections.set(made.id(), made);
  const HistoryEntry entry = historyEntryBetween(before, after, "Connect", std::nullopt, {1});
  const auto result = applyHistoryEntry(entry, before, Traversal::redo);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->connections.value(made.id()), (Connection{made.a, made.b}));
}

} // namespace

namespace {

// A runner that counts the whole-library passes it is given.
class CountingParts final : public PartRunner {
public:
  // One part whatever the count, so the work runs in order on the calling thread and the plain
  // counter needs no lock.
  std::size_t partsFor(qsizetype) const override { return 1; }
  void run(std::size_t parts, const std::function<void(std::size_t)>& work) const override {
    // Counts calls to run, not parts.
    ++passes;
    for (std::size_t part = 0; part < parts; ++part) work(part);
  }
  mutable int passes = 0;
};

} // namespace

// The same undo runs with the touched-only pass and with the default one. Both must give equal
// libraries, and the first must get there without handing the runner any work.
TEST(EntryApplication, UndoBelowInsertedBlocksReconcilesOnlyTheTouchedThoughts) {
  // The linking block's entry still gives the place it had before a block
  // was inserted above it, as a Return leaves it.
  const QString home = QStringLiteral("A0000000-0000-4000-8000-000000000000");
  const QString target = QStringLiteral("B0000000-0000-4000-8000-000000000000");
  // The mark covers the word link. The edit below only appends text, so the mark still fits on
  // both sides.
  TextMark mark{0, 4};
  mark.link = QStringLiteral("velmora://thought/") + target;
  Collection before =
      library({thought(home, {"N", "L"}), thought(target, {"X"})},
              {paragraph("N", "new"), Block::make("L", BlockKind::paragraph, "link", {mark}), paragraph("X", "x")});
  // The thought lists N and then L, so L really stands at 1 while the index says 0.
  before.blockLocations->set("L", BlockLocation{home, 0});
  // Done before the copy, so both sides already hold the connection to the target and the entry
  // carries only L's text.
  rebuildNativeReferences(before);
  Collection after = before;
  edit(after.blocks, "L", [](Block& b) { b.text = "link, edited"; });
  const HistoryEntry entry = historyEntryBetween(before, after, "Typing", std::nullopt, {1});

  const CountingParts runner;
  const auto undone = applyHistoryEntry(entry, after, Traversal::undo, runner, ReferencePass::touched);
  ASSERT_TRUE(undone.has_value());
  EXPECT_EQ(runner.passes, 0) << "the entry's thought is still the one listing the block";
  EXPECT_EQ(*undone, applyHistoryEntry(entry, after, Traversal::undo).value());
}

// The Trash page's rows: which trashed writing gets a row of its own, what
// each row says, their order, and filtering by tab and text.
#include "Velmora/store/TrashItems.h"

#include "core/model/ContentReplacement.h"
#include "core/model/Trash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

using ::testing::ElementsAre;

const ContextDateStyle kUS{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("UTC")};
const Timestamp kNow{800000000};

Block block(const QString& id, BlockKind kind, const QString& text, std::int64_t indent = 0) {
  return Block::make(id, kind, text, {}, false, indent);
}

std::vector<QString> ids(const std::vector<TrashItem>& items) {
  std::vector<QString> result;
  for (const TrashItem& item : items) result.push_back(item.id);
  return result;
}

const TrashItem& itemWithID(const std::vector<TrashItem>& items, const QString& id) {
  for (const TrashItem& item : items)
    if (item.id == id) return item;
  ADD_FAILURE() << "no row " << id.toStdString();
  return items.front();
}

// "Team meeting" holds a to-do with two nested blocks, a paragraph and an
// empty paragraph; "Meeting notes" and "Standalone home" are whole thoughts.
class TrashItems : public ::testing::Test {
protected:
  void SetUp() override {
    team = addThought(library, QStringLiteral("Team meeting"),
                      {block("TODO", BlockKind::todo, "Call the printer"),
                       block("N1", BlockKind::paragraph, "first", 1), block("N2", BlockKind::paragraph, "second", 2),
                       block("P", BlockKind::paragraph, "A passage"), block("EMPTY", BlockKind::paragraph, "  ")},
                      kNow)
               .rawID;
    notes =
        addThought(library, QStringLiteral("Meeting notes"), {block("M", BlockKind::paragraph, "notes")}, kNow).rawID;
    home = addThought(library, QStringLiteral("Home"),
                      {block("H", BlockKind::paragraph, "home"), block("TASK", BlockKind::todo, "Water plants")}, kNow)
               .rawID;
    // Titles chosen by hand stay shown when every block is in the Trash.
    for (const QString& id : {team, notes, home}) {
      Thought thought = *library.thoughts.find(id);
      thought.titleIsUserChosen = true;
      library.thoughts.set(id, thought);
    }
    Block task = *library.blocks.find(QStringLiteral("TASK"));
    task.task = TaskPlanning::make(true, kNow);
    library.blocks.set(task.id, task);
  }

  void trashThought(const QString& id, Timestamp at) {
    Thought thought = *library.thoughts.find(id);
    thought.trashed = at;
    library.thoughts.set(id, thought);
  }

  Collection library;
  QString team, notes, home;
};

TEST_F(TrashItems, RowsNameWhatWasRemovedAndWhereItCameFrom) {
  trashBlock(library, QStringLiteral("TODO"), kNow.adding(1));
  trashBlock(library, QStringLiteral("P"), kNow.adding(2));
  trashBlock(library, QStringLiteral("EMPTY"), kNow.adding(3));
  trashThought(notes, kNow.adding(4));
  Workspace workspace = Workspace::make("W", "", std::nullopt, {}, ManualClock(kNow));
  workspace.saved = true;
  workspace.trashed = kNow.adding(5);
  library.workspaces.set("W", workspace);

  const std::vector<TrashItem> items = gatherTrashItems(library, kUS);
  // Latest first; the nested blocks have no rows of their own.
  EXPECT_THAT(ids(items), ElementsAre("workspace:W", "thought:" + notes, "block:EMPTY", "block:P", "block:TODO"));

  const TrashItem& todo = itemWithID(items, "block:TODO");
  EXPECT_EQ(todo.category, TrashCategory::tasks);
  EXPECT_EQ(todo.symbol, QStringLiteral("checklist"));
  EXPECT_EQ(todo.title, QStringLiteral("Call the printer"));
  EXPECT_EQ(todo.detail, QStringLiteral("In “Team meeting” · 2 nested blocks"));
  EXPECT_EQ(todo.ref, ContentRef::block("TODO"));

  const TrashItem& passage = itemWithID(items, "block:P");
  EXPECT_EQ(passage.category, TrashCategory::writing);
  EXPECT_EQ(passage.symbol, QStringLiteral("text.quote"));
  EXPECT_EQ(passage.detail, QStringLiteral("In “Team meeting”"));
  EXPECT_EQ(itemWithID(items, "block:EMPTY").displayTitle(), QStringLiteral("Empty writing"));

  const TrashItem& thought = itemWithID(items, "thought:" + notes);
  EXPECT_EQ(thought.title, QStringLiteral("Meeting notes"));
  EXPECT_EQ(thought.detail, QStringLiteral("Thought"));
  EXPECT_EQ(thought.symbol, QStringLiteral("text.alignleft"));

  const TrashItem& trashedWorkspace = itemWithID(items, "workspace:W");
  EXPECT_EQ(trashedWorkspace.category, TrashCategory::workspaces);
  EXPECT_EQ(trashedWorkspace.detail, QStringLiteral("Workspace · Writing stays in your library"));
  EXPECT_EQ(trashedWorkspace.displayTitle(), QStringLiteral("Empty writing"));
  EXPECT_EQ(trashedWorkspace.workspaceID, QStringLiteral("W"));
  EXPECT_FALSE(trashedWorkspace.ref);

  TrashItem emptyTask = todo;
  emptyTask.title = QStringLiteral("\n");
  EXPECT_EQ(emptyTask.displayTitle(), QStringLiteral("Empty task"));
}

TEST_F(TrashItems, BlocksOfATrashedThoughtGoWithItsRowButAStandaloneTaskKeepsItsOwn) {
  trashBlock(library, QStringLiteral("H"), kNow.adding(1));
  trashBlock(library, QStringLiteral("TASK"), kNow.adding(2));
  trashThought(home, kNow.adding(3));
  const std::vector<TrashItem> items = gatherTrashItems(library, kUS);
  EXPECT_THAT(ids(items), ElementsAre("thought:" + home, "block:TASK"));
  EXPECT_EQ(itemWithID(items, "block:TASK").detail, QStringLiteral("In “Home”"));
}

TEST_F(TrashItems, SameInstantRowsComeInIdOrder) {
  trashBlock(library, QStringLiteral("P"), kNow);
  trashThought(notes, kNow);
  Workspace workspace = Workspace::make("W", "Plan", std::nullopt, {}, ManualClock(kNow));
  workspace.trashed = kNow;
  library.workspaces.set("W", workspace);
  EXPECT_THAT(ids(gatherTrashItems(library, kUS)), ElementsAre("block:P", "thought:" + notes, "workspace:W"));
}

TEST_F(TrashItems, SameTitledTrashedThoughtsCarryTheirLabels) {
  const QString other = addThought(library, QStringLiteral("Meeting notes"), {block("M2", BlockKind::paragraph, "x")},
                                   kNow.adding(86400 * 2))
                            .rawID;
  trashThought(notes, kNow.adding(10));
  trashThought(other, kNow.adding(86400 * 3));
  trashBlock(library, QStringLiteral("P"), kNow);
  const std::vector<TrashItem> items = gatherTrashItems(library, kUS);
  EXPECT_EQ(itemWithID(items, "thought:" + notes).detail, QStringLiteral("Thought · Created May 9, 2026"));
  EXPECT_EQ(itemWithID(items, "thought:" + other).detail, QStringLiteral("Thought · Created May 11, 2026"));
}

// The first rows made on their own equal the start of the whole list, context
// labels included: they name only some thoughts of a same-titled group, whose
// labels still count the whole group (trashed members and live ones), and
// they pass over blocks that get no row of their own.
TEST_F(TrashItems, TheFirstRowsMadeOnTheirOwnStartTheWholeList) {
  for (int i = 0; i < 6; ++i) {
    const ContentRef thought =
        addThought(library, i % 2 ? QStringLiteral("Meeting notes") : QStringLiteral("Plan"),
                   {block(QStringLiteral("B%1").arg(i), BlockKind::paragraph, QStringLiteral("block %1").arg(i))},
                   kNow.adding(86400.0 * i));
    if (i % 3 != 2) trashThought(thought.rawID, kNow.adding(100 + i));
  }
  trashBlock(library, QStringLiteral("TODO"), kNow.adding(50));
  trashBlock(library, QStringLiteral("P"), kNow.adding(102.5));
  // In a thought in the Trash: no row of its own.
  trashBlock(library, QStringLiteral("B0"), kNow.adding(104));
  trashThought(notes, kNow.adding(103));
  trashThought(home, kNow.adding(101));
  Workspace workspace = Workspace::make("W", "Plan", std::nullopt, {}, ManualClock(kNow));
  workspace.trashed = kNow.adding(102);
  library.workspaces.set("W", workspace);

  const std::vector<TrashItem> whole = gatherTrashItems(library, kUS);
  const TrashGathering gathering(library, kUS);
  ASSERT_GE(whole.size(), 8u);
  for (std::size_t count = 0; count <= whole.size() + 1; ++count)
    EXPECT_EQ(gathering.items(count),
              std::vector<TrashItem>(whole.begin(), whole.begin() + std::ptrdiff_t(std::min(count, whole.size()))))
        << "the first " << count << " rows";
  // The labels a run must carry: same titles, told apart.
  EXPECT_EQ(itemWithID(whole, "thought:" + notes).detail, QStringLiteral("Thought · Created May 9, 2026"));
}

// The labels the rows carry are those of the whole library's contexts, for
// titles that share a key or only nearly: case, white space (a non-breaking
// space too), accents composed or not, full-width forms, letters folding to
// two or out of Latin, ASCII or not. Even thoughts are in the Trash; odd ones
// are live and have a passage there.
TEST_F(TrashItems, RowsCarryTheLabelsOfTheWholeLibrarysContexts) {
  const std::vector<QString> titles = {QStringLiteral("Meeting notes"),
                                       QStringLiteral("  meeting\tNOTES "),
                                       QStringLiteral("Meeting\u00A0notes"),
                                       QStringLiteral("Méeting notes"),
                                       QStringLiteral("MÉETING  notes"),
                                       QStringLiteral("Meeting notes!"),
                                       QStringLiteral("\uFF2Deeting notes"),
                                       QStringLiteral("Plan"),
                                       QStringLiteral("plan"),
                                       QStringLiteral("Plans"),
                                       QStringLiteral("Straße plan"),
                                       QStringLiteral("STRASSE  plan"),
                                       QStringLiteral("Cafe\u0301 notes"),
                                       QStringLiteral("Café notes"),
                                       QStringLiteral("\u00B5 notes"),
                                       QStringLiteral("\u03BC notes"),
                                       QStringLiteral("\u0130stanbul"),
                                       QStringLiteral("i\u0307stanbul")};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const QString blockID = QStringLiteral("T%1").arg(i);
    const QString id = addThought(library, titles[i], {block(blockID, BlockKind::paragraph, QStringLiteral("text"))},
                                  kNow.adding(86400.0 * double(i)))
                           .rawID;
    if (i % 2 == 0)
      trashThought(id, kNow.adding(double(i)));
    else
      trashBlock(library, blockID, kNow.adding(double(i)));
  }
  const DestinationContexts contexts = DestinationContexts::build(library, true, kUS);
  ASSERT_GE(contexts.thoughts.size(), 16);
  const std::vector<TrashItem> items = gatherTrashItems(library, kUS);
  ASSERT_EQ(items.size(), titles.size());
  for (const TrashItem& item : items) {
    SCOPED_TRACE(item.id.toStdString());
    if (item.ref->isThought()) {
      const auto label = contexts.thoughts.constFind(item.ref->rawID);
      EXPECT_EQ(item.detail,
                label == contexts.thoughts.cend() ? QStringLiteral("Thought") : QStringLiteral("Thought · ") + *label);
    } else {
      const QString holder = library.blockLocations->find(item.ref->rawID)->thoughtID;
      EXPECT_EQ(item.detail, QStringLiteral("In “") + contexts.thoughtTitle(holder, library) + QStringLiteral("”"));
    }
  }
}

TEST_F(TrashItems, TabsAndTheFilterNarrowTheRows) {
  trashBlock(library, QStringLiteral("TODO"), kNow.adding(1));
  trashBlock(library, QStringLiteral("P"), kNow.adding(2));
  trashBlock(library, QStringLiteral("EMPTY"), kNow.adding(3));
  trashThought(notes, kNow.adding(4));
  const std::vector<TrashItem> items = gatherTrashItems(library, kUS);
  const QLocale locale = kUS.locale;

  EXPECT_THAT(ids(filterTrashItems(items, TrashCategory::tasks, u"", locale)), ElementsAre("block:TODO"));
  EXPECT_THAT(ids(filterTrashItems(items, TrashCategory::writing, u"", locale)),
              ElementsAre("thought:" + notes, "block:EMPTY", "block:P"));
  EXPECT_TRUE(filterTrashItems(items, TrashCategory::workspaces, u"", locale).empty());

  // The title or the detail, ignoring case and accents; the ends trimmed.
  EXPECT_THAT(ids(filterTrashItems(items, TrashCategory::all, u"  méeting\n", locale)),
              ElementsAre("thought:" + notes, "block:EMPTY", "block:P", "block:TODO"));
  EXPECT_THAT(ids(filterTrashItems(items, TrashCategory::all, u"PRINTER", locale)), ElementsAre("block:TODO"));
  // The raw title is tested, not what an empty row shows.
  EXPECT_TRUE(filterTrashItems(items, TrashCategory::all, u"empty", locale).empty());
  // Blank text filters nothing.
  EXPECT_EQ(filterTrashItems(items, TrashCategory::all, u"   ", locale).size(), items.size());
}

} // namespace
} // namespace velmora

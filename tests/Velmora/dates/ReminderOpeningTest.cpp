// A clicked reminder's writing: its thought, scrolled to the block, or a
// standalone task on the task screen; writing that is gone only says so.
#include "Velmora/dates/ReminderOpening.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "tests/Velmora/store/StoreTestSupport.h"
#include "tests/support/HeldLeaveQuestion.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Drives openReminderWriting against a store opened from a written library, then reads the
// interface, session and history to see where the click led. SetUp focuses thought B and leaves
// search and settings showing, so that a successful opening has something to change and a refused
// one something to leave alone. The library has to be written before it is opened, because store
// points at what open() returns. The context is built earlier still, while store is null, which is
// why its lambda reads the pointer only when called.
class ReminderOpening : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A", "B"}, library.clock.now());
    a = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    b = ContentRef::thought(thoughtTitled(stored.collection, "B"));
    Block task = Block::make("T1", BlockKind::todo, QStringLiteral("task"), {}, false);
    task.task = TaskPlanning::make(true, library.clock.now());
    stored.collection.blocks.set(task.id, task);
    Thought holder = *stored.collection.thoughts.find(a.rawID);
    // find() gives the stored thought and this is a copy of it, so the copy has to be set again
    // before the collection lists T1 under A.
    holder.blocks.push_back(task.id);
    stored.collection.thoughts.set(holder.id, holder);
    stored.session = AppSession{b, std::nullopt, false};
    library.writeLibrary(stored);
    store = &library.open();
    store->updateInterface([](InterfaceState& ui) {
      ui.showSearch = true;
      ui.showSettings = true;
    });
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  NavigationHistory navigation;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  OpeningContext context{navigation, question.check([this] { return store; })};
  ContentRef a;
  ContentRef b;
};

TEST_F(ReminderOpening, ABlockOpensItsThoughtScrolledToIt) {
  const QString blockID = firstBlockOf(store->archive().collection, a.rawID);
  openReminderWriting(*store, context, blockID);

  const InterfaceState& ui = store->interface();
  EXPECT_EQ(store->archive().session.focused, a);
  EXPECT_FALSE(ui.showSearch || ui.showSettings);
  ASSERT_TRUE(ui.editorReveal.has_value());
  EXPECT_EQ(ui.editorReveal->blockID, blockID);
  EXPECT_EQ(ui.editorReadingTarget, (EditorReadingTarget{a, blockID}));
  EXPECT_EQ(ui.editorFocusIntent, EditorFocusIntent::reading);
  // The focus went from B to A, which leaves one place to go back to.
  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_EQ(ui.notice, std::nullopt);
}

TEST_F(ReminderOpening, AStandaloneTaskOpensOnTheTaskScreen) {
  openReminderWriting(*store, context, QStringLiteral("T1"));
  EXPECT_TRUE(store->interface().browsingTasks);
  EXPECT_TRUE(library.neighbours.logged("tasks.revealTask T1"));
  EXPECT_EQ(store->archive().session.focused, b);
}

TEST_F(ReminderOpening, WritingGoneOrTrashedOpensNothingAndSaysSo) {
  const QString trashedBlock = firstBlockOf(store->archive().collection, a.rawID);
  Archive next = store->archive();
  // Only the block is trashed and thought A stays, so finding the thought is not enough to open
  // it.
  next.collection.trashBlocks.set(trashedBlock, library.clock.now());
  store->setArchive(std::move(next));

  for (const QString& blockID : {QStringLiteral("missing"), trashedBlock}) {
    // Without this the second ID could pass on the notice left by the first.
    store->updateInterface([](InterfaceState& ui) { ui.notice.reset(); });
    openReminderWriting(*store, context, blockID);
    EXPECT_EQ(store->interface().notice, ReminderOpeningTexts::unavailable) << blockID.toStdString();
    EXPECT_EQ(store->archive().session.focused, b);
    EXPECT_FALSE(store->interface().browsingTasks);
  }
  EXPECT_TRUE(navigation.back().empty());
}

} // namespace
} // namespace velmora::testing

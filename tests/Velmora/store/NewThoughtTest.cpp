// Creating a thought from the application command: what is made, the one
// undoable step, the Back step and how the new thought is opened, and the
// cases that make nothing.
#include "StoreTestSupport.h"
#include "tests/support/HeldLeaveQuestion.h"

#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/NewThought.h"

#include "core/foundation/Identifiers.h"

namespace velmora::testing {
namespace {

// Starts on the canvas of w1 with A focused, so a new thought opened outside the workspace has a
// view to leave and a place to come back to.
class NewThought : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A"}, library.clock.now());
    first = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    Workspace workspace = Workspace::make("w1", "Plan", std::nullopt, {Card{first}}, library.clock);
    stored.collection.workspaces.set(workspace.id, workspace);
    stored.session = AppSession{first, QStringLiteral("w1"), true};
    library.writeLibrary(stored);
    store = &library.open();
  }

  // Finds a thought by its not being A, which is enough while a test makes at most one; no value
  // means that nothing was made.
  std::optional<ContentRef> created() const {
    for (const auto& [id, thought] : store->archive().collection.thoughts)
      if (id != first.rawID) return ContentRef::thought(id);
    return std::nullopt;
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef first;
  NavigationHistory navigation;
  bool mayLeave = true;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  // Must stay below navigation and question, which its initialiser uses. The check reads mayLeave
  // when it is called, so a test can change it between commands; while it is false, the
  // continuation is dropped and the leave is refused.
  OpeningContext context{navigation,
                         [this, check = question.check([this] { return store; })](std::function<void()> leave) {
                           if (mayLeave) check(std::move(leave));
                         }};
};

TEST_F(NewThought, MakesAnEmptyThoughtAndOpensItForWritingOutsideTheWorkspace) {
  const QString token = store->interface().editorFocusToken;

  newThought(*store, context);

  const std::optional<ContentRef> ref = created();
  ASSERT_TRUE(ref);
  const Collection& collection = store->archive().collection;
  const Thought& thought = *collection.thoughts.find(ref->rawID);
  EXPECT_EQ(thought.title, QString());
  ASSERT_EQ(thought.blocks.size(), 1u);
  const Block& paragraph = *collection.blocks.find(thought.blocks.front());
  // The expected block borrows the real one's id, so everything except the generated id is
  // compared.
  EXPECT_EQ(paragraph, Block::make(paragraph.id, BlockKind::paragraph, QString()));
  EXPECT_TRUE(readsAsUuid(paragraph.id));
  EXPECT_EQ(paragraph.id, paragraph.id.toUpper());

  EXPECT_EQ(store->archive().session, (AppSession{ref, std::nullopt, false}));
  EXPECT_EQ(store->interface().editorFocusIntent, EditorFocusIntent::editing);
  EXPECT_NE(store->interface().editorFocusToken, token);
  ASSERT_EQ(navigation.back().size(), 1u);
  // The Back place is the canvas the command was given from, not the new thought.
  EXPECT_EQ(navigation.back().front().session, (AppSession{first, QStringLiteral("w1"), true}));
}

TEST_F(NewThought, IsOneUndoStepInTheScopeOfTheViewLeft) {
  Archive next = store->archive();
  // Leaves the canvas first, so the command is given from the writing of A and its undo step
  // belongs to that view.
  next.session = AppSession{first, std::nullopt, false};
  store->setArchive(std::move(next));
  newThought(*store, context);
  ASSERT_TRUE(created());

  // Back to the writing the command was given from.
  traverseNavigation(*store, navigation, false);
  ASSERT_EQ(store->archive().session.focused, first);
  EXPECT_EQ(store->transactions().undoLabel(), QStringLiteral("New thought"));

  store->transactions().undo();
  EXPECT_EQ(created(), std::nullopt);
  // The one block left is A's. The new thought's paragraph went in the same undo, and the empty
  // label below shows that no second step remains.
  EXPECT_EQ(store->archive().collection.blocks.size(), 1);
  EXPECT_EQ(store->transactions().undoLabel(), QString());
}

TEST_F(NewThought, ARefusedLeaveOrACoveredCanvasMakesNothing) {
  mayLeave = false;
  newThought(*store, context);
  // Allowed again, so that the next two cases can make nothing only because a page covers the
  // canvas.
  mayLeave = true;
  store->updateInterface([](InterfaceState& ui) { ui.showSettings = true; });
  newThought(*store, context, true, QPointF(10, 10));
  store->updateInterface([](InterfaceState& ui) {
    ui.showSettings = false;
    ui.browsingTasks = true;
  });
  newThought(*store, context, true, QPointF(10, 10));

  EXPECT_EQ(created(), std::nullopt);
  EXPECT_TRUE(navigation.back().empty());
  EXPECT_EQ(store->archive().session, (AppSession{first, QStringLiteral("w1"), true}));
}

TEST(NewThoughtReadOnly, MakesNothing) {
  TemporaryLibrary library;
  library.writeDamagedLibrary();
  AppStore& store = library.open();
  ASSERT_TRUE(store.readOnly());
  NavigationHistory navigation;
  bool asked = false;
  // This check lets the leave go ahead, so an empty result can't come from a refusal. That asked
  // stays false shows that a read-only store stops the command before the leave question.
  OpeningContext context{navigation, [&](std::function<void()> leave) {
                           asked = true;
                           leave();
                         }};

  newThought(store, context);

  EXPECT_FALSE(asked);
  EXPECT_TRUE(store.archive().collection.thoughts.empty());
  EXPECT_TRUE(navigation.back().empty());
}

} // namespace
} // namespace velmora::testing

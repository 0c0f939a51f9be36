// An editor's assembly going in one piece while what it opened is still
// open, for writing and for one task's text.
#include "tests/Velmora/shell/ShellStoreFixture.h"

#include "Velmora/blocks/EmbeddedBlocks.h"
#include "Velmora/blocks/WritingElementEditor.h"
#include "Velmora/editor/assembly/EditorAssembly.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/TaskControls.h"
#include "Velmora/pickers/views/EditorCommandController.h"
#include "Velmora/pickers/views/EditorPickers.h"
#include "Velmora/tasks/planner/EditorTaskPlanner.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"

#include <QPointer>

namespace velmora {
namespace {

class EditorAssemblyTest : public testing::ShellStoreFixture {
protected:
  // A thought of a paragraph "P", a to-do "T" and an equation "Q", shown on
  // `page`.
  AppStore& openNotes() {
    LibraryOpening opening = libraryOf({});
    notes = addThought(opening.archive.collection, u"Notes"_qs,
                       {Block::make(u"P"_qs, BlockKind::paragraph, u"words"_qs),
                        Block::make(u"T"_qs, BlockKind::todo, u"call back"_qs),
                        Block::make(u"Q"_qs, BlockKind::equation, u"x^2"_qs)},
                       clock.now());
    opening.archive.session.focused = notes;
    page = std::make_unique<QWidget>();
    page->resize(800, 600);
    page->show();
    return makeStore(std::move(opening));
  }

  std::unique_ptr<EditorAssembly> assemble(const ContentRef& ref, EditorReach reach) {
    auto assembly = std::make_unique<EditorAssembly>(*store, ref, BlockEditorOptions{}, *page, reach, nullptr);
    assembly->editor().textView()->setGeometry(page->rect());
    assembly->editor().textView()->show();
    settle();
    return assembly;
  }

  // What is left on the page once deferred deletions ran.
  QList<QWidget*> leftOnPage() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    return page->findChildren<QWidget*>();
  }

  std::unique_ptr<QWidget> page;
  ContentRef notes;
};

TEST_F(EditorAssemblyTest, WritingGoesWithItsPalettePlannerAndElementEditorOpen) {
  openNotes();
  std::unique_ptr<EditorAssembly> assembly = assemble(notes, EditorReach::writing);
  ASSERT_EQ(store->editors().all().size(), 1u);

  assembly->controls().showEditorCommands(u"P"_qs, EditorCommandPage::actions, std::nullopt);
  QPointer<EditorCommandController> palette = assembly->pickers()->editorCommands();
  ASSERT_TRUE(palette);
  assembly->controls().tasks().planTask(u"T"_qs, assembly->editor().textView()->viewport());
  QPointer<TaskPlannerPopover> planner = assembly->taskPlanner()->popover();
  ASSERT_TRUE(planner);
  QPointer<WritingElementEditor> element = assembly->embeddedBlocks()->presentElement(u"Q"_qs, Appearance::light);
  ASSERT_TRUE(element);

  assembly.reset();
  EXPECT_TRUE(leftOnPage().isEmpty());
  EXPECT_FALSE(palette);
  EXPECT_FALSE(planner);
  EXPECT_FALSE(element);
  EXPECT_TRUE(store->editors().all().empty());
}

TEST_F(EditorAssemblyTest, TaskTextHasOnlyItsControlsAndGoesWhole) {
  openNotes();
  std::unique_ptr<EditorAssembly> assembly = assemble(ContentRef::block(u"T"_qs), EditorReach::taskText);
  EXPECT_EQ(assembly->pickers(), nullptr);
  EXPECT_EQ(assembly->links(), nullptr);
  EXPECT_EQ(assembly->taskPlanner(), nullptr);
  EXPECT_EQ(assembly->embeddedBlocks(), nullptr);
  EXPECT_EQ(assembly->controls().view(), assembly->editor().textView());

  assembly.reset();
  EXPECT_TRUE(leftOnPage().isEmpty());
  EXPECT_TRUE(store->editors().all().empty());
}

} // namespace
} // namespace velmora

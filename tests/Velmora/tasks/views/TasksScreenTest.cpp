/*
 * Drives the whole tasks screen as a user would, with clicks, keys and menu actions, and checks
 * the widgets, the session's state, the library and the stored preferences afterwards. Each
 * fixture test writes an archive, opens it with openLibrary() and then builds the screen, which
 * starts on the Today page. Changes to the library reach the table through rows prepared on a
 * worker thread, so tests call waitForRows() after an edit, while drain() is enough for selection,
 * page and focus changes. Checks made without either of them show that something happens at once.
 * Cell pointers are fetched again after rows change or the screen is rebuilt, since the earlier
 * cells may be gone.
 */
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/store/DestinationContexts.h"
#include "Velmora/store/TaskOperations.h"
#include "Velmora/tasks/planner/TaskPlannerForm.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"
#include "Velmora/tasks/views/TaskRowButtons.h"
#include "Velmora/tasks/views/TaskTableCell.h"
#include "Velmora/tasks/views/TaskWorkspaceChoices.h"
#include "tests/Velmora/tasks/views/TaskScreenFixture.h"
#include "tests/support/EventLoop.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace tasks_screen_test {

// The day the fixture's clock stands on, so tasks planned for it appear on the page the screen
// opens with.
const TaskDay kToday{2025, 10, 15};

// Leaves separators out, so the expected lists name the entries a user can read, in menu order.
QStringList menuTitles(QMenu* menu) {
  QStringList titles;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) titles << action->text();
  return titles;
}

// ---- empty states ----

TEST_F(TaskScreenTest, EmptyStatesNameWhatIsMissingAndOfferTheWayOut) {
  // A thought without to-dos leaves all three pages empty, and the workspace exists just to give
  // the scoped cases something to filter by.
  Archive archive = errands(0);
  Workspace desk = Workspace::make(text("W1"), text("Desk"), std::nullopt, {}, library.clock);
  desk.saved = true;
  archive.collection.workspaces.set(desk.id, desk);
  openLibrary(archive);
  showScreen();
  struct Case {
    TaskListPage page;
    const char* query;
    bool scoped;
    const char* message;
    const char* button;
  };
  // The cases also fix which message wins. A filter comes before both page and workspace, as
  // "milk" on a scoped Completed page shows, and a query of blanks counts as a filter. Without a
  // query, a workspace changes the wording but not the button: Today still offers the way to All.
  const Case cases[] = {
      {TaskListPage::today, "", false, "Nothing planned for today.", "Choose from All"},
      {TaskListPage::all, "", false, "Your tasks will appear here.", nullptr},
      {TaskListPage::completed, "", false, "No completed tasks yet.", nullptr},
      {TaskListPage::all, "   ", false, "No tasks match this filter.", "Clear filter"},
      {TaskListPage::completed, "milk", true, "No tasks match this filter.", "Clear filter"},
      {TaskListPage::today, "", true, "No tasks in this view.", "Choose from All"},
      {TaskListPage::all, "", true, "No tasks in this view.", nullptr},
      {TaskListPage::completed, "", true, "No completed tasks in this view.", nullptr},
  };
  // One screen goes through the cases in turn, so the message and the button must change
  // completely from one to the next, and a button hidden in one case has to come back with new
  // text in a later one.
  for (const Case& c : cases) {
    session().setScope(c.scoped ? std::optional(text("W1")) : std::nullopt);
    session().setPage(c.page);
    session().setQuery(text(c.query));
    drain();
    EXPECT_EQ(screen->table(), nullptr);
    EXPECT_TRUE(screen->emptyMessage()->isVisibleTo(screen)) << c.message;
    EXPECT_EQ(screen->emptyMessage()->text(), text(c.message));
    EXPECT_EQ(screen->emptyButton()->isVisibleTo(screen), c.button != nullptr) << c.message;
    if (c.button) {
      EXPECT_EQ(screen->emptyButton()->text(), text(c.button)) << c.message;
      // Wide enough for its text, whichever text it was made with.
      EXPECT_GE(screen->emptyButton()->width(), screen->emptyButton()->fontMetrics().horizontalAdvance(text(c.button)))
          << c.message;
    }
  }

  // The same button is clicked twice with different effects. The blank query makes it "Clear
  // filter"; once the query is gone it offers "Choose from All", and the second click changes the
  // page. No events are drained in between, so the button has to follow the session at once.
  session().setScope(std::nullopt);
  session().setPage(TaskListPage::today);
  session().setQuery(text("  "));
  QTest::mouseClick(screen->emptyButton(), Qt::LeftButton);
  EXPECT_EQ(session().state().query, QString());
  EXPECT_EQ(screen->filterField()->text(), QString());
  QTest::mouseClick(screen->emptyButton(), Qt::LeftButton);
  EXPECT_EQ(session().state().page, TaskListPage::all);
  // Tab 1 is All, so the tabs follow a page change that did not come from them.
  EXPECT_EQ(screen->tabs()->selection(), 1);
}

TEST_F(TaskScreenTest, NoEmptyStateShowsWhileRowsAreStillBeingPrepared) {
  openLibrary(errands(0));
  showScreen();
  EXPECT_TRUE(screen->emptyMessage()->isVisibleTo(screen));
  // A library change the session has no rows for yet.
  store().updateInterface([](InterfaceState&) {});
  // Works on copies and hands the finished archive to setArchive(), so the store sees a single
  // change. The new thought has no to-dos, so the page is still empty once its rows are current.
  Collection changed = store().archive().collection;
  addThought(changed, text("Other"), Timestamp{2});
  Archive next = store().archive();
  next.collection = changed;
  store().setArchive(next);
  screen->refresh();
  // The worker may already have finished, in which case the message is right to show. The check is
  // made just while the prepared rows are older than the library, where an empty table does not
  // yet mean that there are no tasks.
  if (session().preparedRevision() != store().revisions().collection) {
    EXPECT_FALSE(screen->emptyMessage()->isVisibleTo(screen));
  }
  waitForRows();
  EXPECT_TRUE(screen->emptyMessage()->isVisibleTo(screen));
}

// ---- rows, selection and the bulk bar ----

TEST_F(TaskScreenTest, TheBulkBarShowsFromTwoSelectedTasks) {
  openLibrary(errands(4, kToday));
  showScreen();
  ASSERT_EQ(shownIDs().size(), 4u);
  session().select(text("T0"), false, false);
  drain();
  EXPECT_FALSE(screen->bulkBar()->isVisibleTo(screen));
  // With true as its second argument select() adds a task to the selection, and the same call once
  // more takes it out again. The selection goes from one to two and back to one, so the bar has to
  // hide again as well as appear.
  session().select(text("T1"), true, false);
  drain();
  EXPECT_TRUE(screen->bulkBar()->isVisibleTo(screen));
  EXPECT_EQ(screen->bulkCount()->text(), text("2 selected"));
  EXPECT_EQ(screen->bulkComplete()->text(), text("Complete"));
  session().select(text("T1"), true, false);
  drain();
  EXPECT_FALSE(screen->bulkBar()->isVisibleTo(screen));
}

TEST_F(TaskScreenTest, PlanFromTheBulkBarOpensThePlannerOverTheWholeScreen) {
  openLibrary(errands(3, kToday));
  showScreen();
  session().select(text("T0"), false, false);
  session().select(text("T2"), true, false);
  drain();
  QTest::mouseClick(screen->bulkPlan(), Qt::LeftButton);
  drain();
  TaskPlannerPopover* planner = screen->bulkPlanner();
  ASSERT_NE(planner, nullptr);
  EXPECT_TRUE(planner->overArea());
  // Sorted before comparing, because the selection is a set and gives the IDs no order.
  std::vector<QString> planned = session().plannerIDs();
  std::ranges::sort(planned);
  EXPECT_EQ(planned, (std::vector<QString>{text("T0"), text("T2")}));
  // Centred on the screen, not hanging from the button at its foot.
  const QRect form = planner->form()->geometry();
  // The screen and the button are mapped to the window's coordinates to make them comparable with
  // the form's geometry.
  const QRect area(screen->mapTo(window.get(), QPoint(0, 0)), screen->size());
  EXPECT_TRUE(area.contains(form)) << "inside the screen";
  EXPECT_LE(std::abs(form.center().x() - area.center().x()), 1);
  // One pixel is allowed for halving odd sizes. A form taller than the screen may be off centre by
  // the excess as well: 720 high in 700 gives a tolerance of 21, while a form that fits keeps the
  // tolerance at 1.
  EXPECT_LE(std::abs(form.center().y() - area.center().y()), 1 + std::max(0, form.height() - area.height()));
  const QRect button(screen->bulkPlan()->mapTo(window.get(), QPoint(0, 0)), screen->bulkPlan()->size());
  EXPECT_FALSE(form.intersects(button)) << "the button stays in sight";

  // "Plan…" again closes it, and the list has its keys back.
  QTest::mouseClick(screen->bulkPlan(), Qt::LeftButton);
  drain();
  EXPECT_EQ(screen->bulkPlanner(), nullptr);
  // The session's list has to be emptied along with the popover: while it names a task, the list's
  // keys are passed over, as the keyboard tests below show.
  EXPECT_TRUE(session().plannerIDs().empty());
}

// A task completed on Today keeps its row and its place there, now checked, so the IDs shown are
// the same three as before.
TEST_F(TaskScreenTest, CompleteFromTheBulkBarKeepsTheRowsCheckedOnToday) {
  openLibrary(errands(3, kToday));
  showScreen();
  session().select(text("T0"), false, false);
  session().select(text("T2"), true, false);
  drain();
  QTest::mouseClick(screen->bulkComplete(), Qt::LeftButton);
  waitForRows();
  EXPECT_EQ(shownIDs(), (std::vector<QString>{text("T0"), text("T1"), text("T2")}));
  EXPECT_TRUE(store().archive().collection.blocks.find(text("T0"))->checked);
  EXPECT_TRUE(store().archive().collection.blocks.find(text("T2"))->checked);
  EXPECT_FALSE(store().archive().collection.blocks.find(text("T1"))->checked);
  QTest::mouseClick(screen->bulkDeselect(), Qt::LeftButton);
  EXPECT_TRUE(session().state().selected.isEmpty());
  // Read from the preferences without draining events first, so clearing the selection has to be
  // stored at once.
  EXPECT_TRUE(storedState()->selected.isEmpty());
}

TEST_F(TaskScreenTest, ReadOnlyDisablesEditsButNotSelectionOrOpening) {
  Archive archive = errands(2, kToday);
  openLibrary(archive);
  showScreen();
  session().select(text("T0"), false, false);
  session().select(text("T1"), true, false);
  drain();
  // Holding the store's saving makes the library read-only until release() at the end of the test.
  store().saving().hold();
  drain();
  EXPECT_FALSE(screen->bulkPlan()->isEnabled());
  EXPECT_FALSE(screen->bulkComplete()->isEnabled());
  EXPECT_TRUE(screen->bulkDeselect()->isEnabled());

  TaskTableCell* cell = screen->table()->viewForRow(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->check()->isEnabled());
  EXPECT_FALSE(cell->calendar()->isEnabled());
  EXPECT_TRUE(cell->openButton()->isEnabled());
  // Made without a parent, so the test owns the menu and has to delete it.
  std::unique_ptr<QMenu> menu(cell->makeMenu(nullptr));
  QStringList enabled;
  for (QAction* action : menu->actions())
    if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
  EXPECT_EQ(enabled, QStringList{text("Open in thought")});
  // Nothing the buttons do while read-only changes the library.
  const std::int64_t revision = store().revisions().collection;
  // Called directly, past the disabled buttons, so the methods themselves have to refuse the edit.
  // An unchanged collection revision shows that nothing was written.
  cell->toggle();
  cell->trashTask();
  EXPECT_EQ(store().revisions().collection, revision);
  // Opening is not an edit, so it still reaches the callback the screen was built with, which
  // records the ID in opened.
  cell->open();
  EXPECT_EQ(opened, std::vector<QString>{text("T0")});
  store().saving().release();
}

TEST_F(TaskScreenTest, RowMenusFollowTheRowAndWhatTheProgramOffers) {
  openLibrary(errands(1, kToday));
  showScreen();
  TaskTableCell* cell = screen->table()->viewForRow(0);
  ASSERT_NE(cell, nullptr);
  std::unique_ptr<QMenu> menu(cell->makeMenu(nullptr));
  EXPECT_EQ(menuTitles(menu.get()), (QStringList{text("Mark complete"), text("Plan task…"), text("Open in thought"),
                                                 text("Move task to Trash…")}));
  // The screen receives the extensions when it is constructed, so it is closed here and built
  // again after moveTask is set.
  closeScreen();

  std::vector<QString> moved;
  QWidget* beside = nullptr;
  // The entry "Move to thought…" depends on this callback being set: the first menu, made without
  // it, has four entries and not this one.
  extensions.moveTask = [&](const TaskScreenContext&, const QString& id, QWidget* row) {
    moved.push_back(id);
    beside = row;
  };
  showScreen();
  cell = screen->table()->viewForRow(0);
  menu.reset(cell->makeMenu(nullptr));
  EXPECT_TRUE(menuTitles(menu.get()).contains(text("Move to thought…")));
  cell->moveTask();
  EXPECT_EQ(moved, std::vector<QString>{text("T0")});
  EXPECT_EQ(beside, cell) << "the picker is told the row it was chosen on";
}

TEST_F(TaskScreenTest, ClosingTheQuickEditorGivesTheListTheKeyboardBack) {
  openLibrary(errands(2, kToday));
  showScreen();
  session().beginEditing(text("T0"));
  drain();
  // Taken after the events of beginEditing() have run, so a change seen later comes from ending
  // the edit.
  const std::uint64_t token = session().focusToken();
  session().endEditing();
  drain();
  // A new token is how the session asks the list to take the keyboard. It must come without a
  // library change, which the revision check below confirms.
  EXPECT_NE(session().focusToken(), token);
  // Nothing else changed: the rows prepared are still those of the library.
  EXPECT_EQ(session().preparedRevision(), store().revisions().collection);
}

TEST_F(TaskScreenTest, TheComposerKeepsToTheHeadersColumn) {
  openLibrary(errands(1, kToday));
  extensions.makeComposer = [](const TaskScreenContext&, QWidget* parent) -> QWidget* {
    auto* composer = new QWidget(parent);
    // Stands in for a composer limited to the header's column: 880 px of content with 24 px on
    // either side, 928 in all.
    composer->setMaximumWidth(880 + 2 * 24);
    composer->setFixedHeight(60);
    return composer;
  };
  showScreen();
  window->resize(1400, 800);
  session().setComposing(true);
  drain();
  QWidget* composer = screen->composerSlot()->findChild<QWidget*>();
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(composer->width(), 880 + 2 * 24);
  // In a screen 1400 px wide the composer runs from 236 to 1163. The centre of its rectangle
  // rounds down to 699, against 1400 / 2 = 700, which is why a pixel is allowed.
  EXPECT_NEAR(composer->mapTo(screen, composer->rect().center()).x(), screen->width() / 2, 1)
      << "centred, as the header is";
}

TEST_F(TaskScreenTest, ContextRowsShowTheirParentButCannotBeChecked) {
  Archive archive;
  Block parent = todo(text("P"), text("Plan trip"));
  // The parent is done and its child is not. On All the parent is kept just to show where the
  // child belongs, which makes it a context row.
  parent.checked = true;
  Block child = todo(text("C"), text("Book train"));
  child.indent = 1;
  addThought(archive.collection, text("Travel"), {parent, child}, Timestamp{1});
  openLibrary(archive);
  session().setPage(TaskListPage::all);
  showScreen();
  ASSERT_EQ(shownIDs(), (std::vector<QString>{text("P"), text("C")}));
  ASSERT_TRUE(screen->table()->items()[0].isContext);

  TaskTableCell* context = screen->table()->viewForRow(0);
  EXPECT_FALSE(context->check()->isEnabled());
  EXPECT_FALSE(context->titleButton()->isEnabled());
  // The calendar is hidden rather than disabled, since a context row has nothing to plan.
  EXPECT_FALSE(context->calendar()->isVisibleTo(context));
  EXPECT_EQ(context->check()->toolTip(), text("Parent task · shown for context"));
  std::unique_ptr<QMenu> menu(context->makeMenu(nullptr));
  EXPECT_EQ(menuTitles(menu.get()), QStringList{text("Open in thought")});

  TaskTableCell* subtask = screen->table()->viewForRow(1);
  // Levels count from one: an indent of 1 is read out as level 2.
  EXPECT_TRUE(subtask->check()->accessibleDescription().startsWith(text("Level 2, inside Plan trip. ")));
  EXPECT_EQ(subtask->check()->objectName(), text("task-check-C"));
  EXPECT_GT(subtask->metrics()->indentation, 0);
}

TEST_F(TaskScreenTest, UserTextNeverRendersAsMarkup) {
  Archive archive;
  addThought(archive.collection, text("<b>Bold</b> thought"),
             {todo(text("X"), text("<img src=\"/etc/passwd\"> <b>x</b>"), kToday)}, Timestamp{1});
  openLibrary(archive);
  showScreen();
  TaskTableCell* cell = screen->table()->viewForRow(0);
  ASSERT_NE(cell, nullptr);
  // The accessible name is plain text, so the title is expected there exactly as typed. A tooltip
  // is different: Qt shows text that looks like markup as rich text, so the thought's title has to
  // arrive there escaped.
  EXPECT_EQ(cell->titleButton()->accessibleName(), text("<img src=\"/etc/passwd\"> <b>x</b>"));
  EXPECT_FALSE(cell->openButton()->toolTip().contains(text("<b>Bold")));
  EXPECT_TRUE(cell->openButton()->toolTip().contains(text("&lt;b&gt;Bold")));
}

// ---- the overdue tint ----

TEST_F(TaskScreenTest, OverdueTasksTintTheirPlanButtonUntilDone) {
  Archive archive;
  Block late = todo(text("L"), text("late"));
  // Due five days before the fixture's today and not planned, so the overdue due date alone puts
  // the task on Today.
  late.task->due = TaskDay{2025, 10, 10};
  addThought(archive.collection, text("Errands"), {late}, Timestamp{1});
  openLibrary(archive);
  showScreen();
  TaskTableCell* cell = screen->table()->viewForRow(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->state().overdue);
  EXPECT_EQ(cell->calendar()->tint(), QColor(255, 149, 0));
  cell->toggle();
  waitForRows();
  // The rows were prepared again after the toggle, so the cell is looked up anew. It is still on
  // the page, as completed tasks keep their row on Today.
  cell = screen->table()->viewForRow(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->item()->block.checked);
  EXPECT_NE(cell->calendar()->tint(), QColor(255, 149, 0));
}

// ---- the keyboard ----

class TaskKeysTest : public TaskScreenTest {
protected:
  // The key view has the focus before each test begins, so the first key already goes to the list,
  // and nothing is selected yet.
  void SetUp() override {
    openLibrary(errands(5, kToday));
    showScreen();
    screen->keyView()->setFocus();
    drain();
  }
  // Returns a copy, so a test can compare it safely with what the next key changes.
  QSet<QString> selected() { return session().state().selected; }
};

TEST_F(TaskKeysTest, ArrowsMoveShiftExtendsEscapeClearsAndEachIsStoredAtOnce) {
  ASSERT_EQ(QApplication::focusWidget(), screen->keyView());
  QTest::keyClick(screen->keyView(), Qt::Key_Down);
  EXPECT_EQ(selected(), QSet<QString>{text("T0")});
  // The stored state is read right after the key, with no events run in between. Saving the
  // selection later, from the event loop, would fail here.
  EXPECT_EQ(storedState()->selected, QSet<QString>{text("T0")});
  QTest::keyClick(screen->keyView(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selected(), (QSet<QString>{text("T0"), text("T1")}));
  EXPECT_EQ(storedState()->selected, selected());
  // Return with two selected opens nothing and goes no further.
  QTest::keyClick(screen->keyView(), Qt::Key_Return);
  EXPECT_TRUE(opened.empty());
  QTest::keyClick(screen->keyView(), Qt::Key_Escape);
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_TRUE(storedState()->selected.isEmpty());
  // Option and Control arrows are left alone.
  QTest::keyClick(screen->keyView(), Qt::Key_Down, Qt::AltModifier);
  // The selection was cleared just before, so a Down that acted despite Alt would have selected
  // T0.
  EXPECT_TRUE(selected().isEmpty());

  // With nothing selected, Down starts at the first row again, and Return then has exactly one
  // task to open.
  QTest::keyClick(screen->keyView(), Qt::Key_Down);
  QTest::keyClick(screen->keyView(), Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<QString>{text("T0")});
}

TEST_F(TaskKeysTest, CtrlReturnCompletesTheSelectionEvenFromAButtonButNotFromATextField) {
  bool shortcutRan = false;
  auto* shortcut = new QAction(window.get());
  shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  // The shortcut is a rival for Ctrl+Return on the same window. If the list let the key through,
  // it would fire and set the flag, so the flag shows who took the key.
  window->addAction(shortcut);
  QObject::connect(shortcut, &QAction::triggered, shortcut, [&] { shortcutRan = true; });

  session().select(text("T1"), false, false);
  session().select(text("T2"), true, false);
  drain();
  screen->bulkDeselect()->setFocusPolicy(Qt::StrongFocus);
  screen->bulkDeselect()->setFocus();
  // Without this check the key could go to the list itself, and the test would no longer show that
  // it works from a button.
  ASSERT_EQ(QApplication::focusWidget(), screen->bulkDeselect());
  QTest::keyClick(screen->bulkDeselect(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(shortcutRan);
  EXPECT_TRUE(store().archive().collection.blocks.find(text("T1"))->checked);
  EXPECT_TRUE(store().archive().collection.blocks.find(text("T2"))->checked);
  // All done: the same key reopens them.
  QTest::keyClick(screen->bulkDeselect(), Qt::Key_Return, Qt::ControlModifier);
  // With at least one open task the key completes, with none it reopens. The selection outlasts
  // the first press, otherwise the second would have nothing to act on.
  EXPECT_FALSE(store().archive().collection.blocks.find(text("T1"))->checked);

  // Taken after both presses, so it covers the keys sent to the filter field alone. Those belong
  // to the text field: neither tasks nor selection may change.
  const std::int64_t revision = store().revisions().collection;
  screen->filterField()->field()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), screen->filterField()->field());
  QTest::keyClick(screen->filterField()->field(), Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(screen->filterField()->field(), Qt::Key_Down);
  EXPECT_EQ(store().revisions().collection, revision);
  EXPECT_EQ(selected(), (QSet<QString>{text("T1"), text("T2")}));
}

TEST_F(TaskKeysTest, AFocusRestoreQueuedBeforeThePaletteOpenedLeavesItTheKeyboard) {
  auto* paletteField = new QLineEdit(window.get());
  paletteField->show();
  session().beginEditing(text("T0"));
  drain();
  session().endEditing();
  // Ctrl+K before the list's queued focus restore ran.
  store().updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  // The palette takes the focus before events are drained, so the list's queued restore runs last.
  // It therefore has to look at showSearch when it runs, not when it was queued, or it would pull
  // the keyboard away from the open palette.
  paletteField->setFocus();
  drain();
  EXPECT_EQ(QApplication::focusWidget(), paletteField);

  store().updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  // The same steps with the palette closed, to show that the restore still works and was held back
  // above because of the palette.
  session().beginEditing(text("T0"));
  drain();
  session().endEditing();
  drain();
  EXPECT_EQ(QApplication::focusWidget(), screen->keyView()) << "closed, the list takes the keyboard back";
}

TEST_F(TaskKeysTest, KeysOfAnotherWindowAndWhileThePlannerIsOpenPassThrough) {
  QWidget other;
  auto* field = new QPushButton(text("elsewhere"), &other);
  // The list has to act just on keys from its own window: a button elsewhere keeps its arrows and
  // Ctrl+Return even while the tasks screen is showing.
  other.show();
  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(selected().isEmpty());

  // No popover is opened here: a task named in the session's planner list is enough to make the
  // list leave the arrows alone, and emptying the list gives them back.
  session().setPlannerIDs({text("T0")});
  QTest::keyClick(screen->keyView(), Qt::Key_Down);
  EXPECT_TRUE(selected().isEmpty());
  session().setPlannerIDs({});
  QTest::keyClick(screen->keyView(), Qt::Key_Down);
  EXPECT_EQ(selected(), QSet<QString>{text("T0")});
}

// Keys that come before the list's first rows (the page may take the
// keyboard first, a large library's rows being made off the GUI thread) act
// once the rows are there, in order: Down, Down, Return opens the second.
TEST_F(TaskScreenTest, KeysTypedBeforeTheFirstRowsActOnceTheyCome) {
  openLibrary(errands(5, kToday));
  // Built by hand instead of with showScreen(), which waits for the rows and would leave no time
  // to type before them.
  window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window.get());
  screen = new TasksScreen(
      store(), session(), Appearance::light, [this](const QString& id) { opened.push_back(id); }, extensions,
      window.get());
  layout->addWidget(screen);
  window->show();
  QApplication::setActiveWindow(window.get());
  screen->keyView()->setFocus();
  // Guards the premise of the test: had the rows arrived already, the keys would act directly and
  // the waiting would go untested.
  ASSERT_TRUE(session().firstRowsPending()) << "the rows came before the keys";
  QTest::keyClick(screen->keyView(), Qt::Key_Down);
  QTest::keyClick(screen->keyView(), Qt::Key_Down);
  QTest::keyClick(screen->keyView(), Qt::Key_Return);
  // The keys are kept back and not dropped: Down selects T0, Down moves to T1, and Return opens T1
  // once there are rows to act on.
  EXPECT_TRUE(opened.empty());
  waitForRows();
  drain();
  EXPECT_EQ(session().state().selected, QSet<QString>{text("T1")});
  EXPECT_EQ(opened, std::vector<QString>{text("T1")});
  // Once they are there, keys act at once.
  QTest::keyClick(screen->keyView(), Qt::Key_Up);
  // Checked without draining events, so a key that finds rows has to act directly and not through
  // the queue used before.
  EXPECT_EQ(session().state().selected, QSet<QString>{text("T0")});
}

// ---- the table ----

TEST_F(TaskScreenTest, CompletingOneOfManyRowsRemeasuresOnlyThatRowAndKeepsTheTop) {
  openLibrary(errands(500));
  session().setPage(TaskListPage::all);
  showScreen();
  TaskTable* table = screen->table();
  ASSERT_EQ(table->rowCount(), 500);
  table->scrollToRow(text("T200"));
  const auto top = table->visibleAnchor();
  ASSERT_TRUE(top);
  EXPECT_EQ(top->first, text("T200"));
  // Both counts are taken after the scroll, so the rows laid out on the way to T200 are not
  // charged to the toggle.
  const int built = table->layoutsBuilt();
  const int reloads = table->reloads();

  toggleTask(store(), text("T205"));
  waitForRows();
  // The table must be the same object, updated in place. A rebuilt one would start its counters
  // afresh, and the comparisons below would mean nothing.
  EXPECT_EQ(table, screen->table());
  EXPECT_EQ(table->layoutsBuilt(), built + 1);
  EXPECT_EQ(table->reloads(), reloads);
  // The anchor pairs the top row's ID with its offset, so this catches a shift of a few pixels as
  // well as a jump to another row.
  EXPECT_EQ(table->visibleAnchor(), top);
  EXPECT_TRUE(table->items()[205].block.checked);
}

// Rows laid out again while a row's planner is open (a task leaves the
// page above it): the planner stays open, hung from its task's row.
TEST_F(TaskScreenTest, ThePlannerFollowsItsTaskWhenTheRowsAreLaidOutAgain) {
  openLibrary(errands(4, kToday));
  showScreen();
  TaskTable* table = screen->table();
  ASSERT_EQ(shownIDs(), (std::vector<QString>{text("T0"), text("T1"), text("T2"), text("T3")}));
  TaskTableCell* cell = table->viewForRow(2);
  ASSERT_NE(cell, nullptr);
  QTest::mouseClick(cell->calendar(), Qt::LeftButton);
  drain();
  ASSERT_NE(table->planner(), nullptr);

  // Planning with no day takes T0 off Today, so the rows below move up and T2 goes from row 2 to
  // row 1 while its planner is open.
  planTasks(store(), {text("T0")}, std::nullopt);
  waitForRows();
  ASSERT_EQ(shownIDs(), (std::vector<QString>{text("T1"), text("T2"), text("T3")}));
  TaskPlannerPopover* planner = table->planner();
  ASSERT_NE(planner, nullptr) << "the planner closed as its row's cell was laid out again";
  EXPECT_TRUE(planner->form()->isVisible());
  EXPECT_EQ(table->plannerID(), text("T2"));
  TaskTableCell* now = table->viewForRow(1);
  ASSERT_NE(now, nullptr);
  // Follows the task and not the row number: the popover has to hang from the calendar button of
  // the cell that now shows T2. Keeping the old anchor would leave it on another task's button or
  // on a deleted one.
  EXPECT_EQ(planner->anchor(), now->calendar());

  // Its task leaving the page closes it.
  planTasks(store(), {text("T2")}, std::nullopt);
  waitForRows();
  EXPECT_EQ(table->planner(), nullptr);
}

TEST_F(TaskScreenTest, APageChangeStartsAtTheTopAndReopeningRestoresTheSavedTopRow) {
  openLibrary(errands(300, kToday));
  session().setPage(TaskListPage::all);
  showScreen();
  screen->table()->scrollToRow(text("T120"));
  EXPECT_EQ(session().viewportID(), text("T120"));

  session().setPage(TaskListPage::today);
  drain();
  // The scroll position belongs to the page: T120 was at the top of All, and Today still starts at
  // zero.
  EXPECT_EQ(screen->table()->verticalScrollBar()->value(), 0);
  screen->table()->scrollToRow(text("T80"));
  EXPECT_EQ(session().viewportID(), text("T80"));
  closeScreen();

  // The session outlives the screen, so the new screen opens on Today again with T80 at the top,
  // the last position saved, and not T120 from All.
  showScreen();
  ASSERT_NE(screen->table(), nullptr);
  ASSERT_TRUE(screen->table()->visibleAnchor());
  EXPECT_EQ(screen->table()->visibleAnchor()->first, text("T80"));
  EXPECT_EQ(screen->table()->visibleAnchor()->second, 0);
}

TEST_F(TaskScreenTest, AFilterTypedWhileThePageBeforeIsMadeShowsOnlyTheNewestPageFromTheTop) {
  openLibrary(errands(300, kToday));
  session().setPage(TaskListPage::all);
  // Every page is made on the session's worker, as at a large library.
  session().setPagesOffThreadFrom(0);
  showScreen();
  // Settled means that no page is being made and that the query shown is the one asked for. The
  // second half matters, since the page of an earlier query may finish first.
  const auto settled = [&] {
    session().visible();
    return !session().pageUnderWay() && session().shownQuery() == session().pageQuery();
  };
  ASSERT_TRUE(spinUntil(settled));
  const std::vector<QString> everyRow = shownIDs();
  ASSERT_EQ(everyRow.size(), 300u);
  screen->table()->scrollToRow(text("T120"));

  // By the rule that gives the result expected below, this filter would show T1, T10 to T19 and
  // T100 to T199, 111 rows. The next text replaces it while its page may still be in the making,
  // so those rows must not appear.
  screen->filterField()->setText(text("number 1"));
  EXPECT_EQ(shownIDs(), everyRow) << "the rows before show until the page comes";
  screen->filterField()->setText(text("number 29"));
  // Collects what the table shows on each turn of the loop, so that a short appearance of the
  // wrong rows is caught and not just the final state.
  std::vector<std::vector<QString>> seen;
  ASSERT_TRUE(spinUntil([&] {
    seen.push_back(shownIDs());
    return settled() && shownIDs() != everyRow;
  }));
  drain();

  // "number 29" is also part of 290 to 299, so eleven rows match, in the order of the thought.
  std::vector<QString> expected = {text("T29")};
  for (int i = 290; i < 300; ++i) expected.push_back(QStringLiteral("T%1").arg(i));
  EXPECT_EQ(shownIDs(), expected);
  for (const std::vector<QString>& shown : seen)
    EXPECT_TRUE(shown == everyRow || shown == expected) << "only the rows before or the newest filter's showed";
  EXPECT_EQ(screen->table()->verticalScrollBar()->value(), 0) << "a new filter starts at the top";
  EXPECT_EQ(storedState()->query, text("number 29"));
}

TEST_F(TaskScreenTest, ASavedTopRowThatIsGoneIsForgottenOnceTheRowsAreCurrent) {
  openLibrary(errands(50, kToday));
  TaskListSnapshot saved = session().state();
  // No task has this ID, as when the saved top row was deleted while the screen was closed.
  saved.scrollID = text("gone");
  session().restore(saved);
  showScreen();
  EXPECT_EQ(screen->table()->visibleAnchor()->first, text("T0"));
  screen->table()->scrollToRow(text("T10"));
  // The missing ID must not linger: if the session went on waiting for it, the new position would
  // not be recorded.
  EXPECT_EQ(session().viewportID(), text("T10"));
}

TEST_F(TaskScreenTest, ATaskPlannedForTomorrowAppearsOnTodayAfterMidnight) {
  Archive archive;
  addThought(archive.collection, text("Errands"),
             {todo(text("N"), text("now"), kToday), todo(text("M"), text("tomorrow"), TaskDay{2025, 10, 16})},
             Timestamp{1});
  openLibrary(archive);
  showScreen();
  EXPECT_EQ(shownIDs(), std::vector<QString>{text("N")});
  // Twelve hours and one minute after noon is 00:01 on 16 October. Moving the manual clock tells
  // the screen nothing, so tick() is what makes it notice the new day.
  library.clock.advance(12 * 3600 + 60);
  screen->tick();
  waitForRows();
  // N stays although its day has passed, since it is still open; M joins it on the day it was
  // planned for.
  EXPECT_EQ(shownIDs(), (std::vector<QString>{text("N"), text("M")}));
}

// ---- the header's menus ----

// A workspace of the menu's tests, saved or not, in the Trash or not.
void addWorkspace(Archive& archive, auto& clock, const char* id, const char* title, bool saved, bool trashed) {
  Workspace workspace = Workspace::make(text(id), text(title), std::nullopt, {}, clock);
  workspace.saved = saved;
  if (trashed) workspace.trashed = Timestamp{5};
  archive.collection.workspaces.set(workspace.id, workspace);
}

TEST_F(TaskScreenTest, TheWorkspaceMenuListsSavedWorkspacesInNaturalOrder) {
  Archive archive = errands(1);
  auto add = [&](const char* id, const char* title, bool saved, bool trashed) {
    addWorkspace(archive, library.clock, id, title, saved, trashed);
  };
  add("W10", "Item 10", true, false);
  add("W2", "Item 2", true, false);
  add("Wa", "alpha", true, false);
  add("Wt", "Item 1", true, true);
  add("Wu", "Unsaved", false, false);
  openLibrary(archive);
  showScreen();
  std::unique_ptr<QMenu> menu(screen->makeWorkspaceMenu(nullptr));
  // The trashed and the unsaved workspace are missing. Letter case does not decide the order, or
  // "Item" would come before "alpha", and numbers count by value, so 2 comes before 10.
  EXPECT_EQ(menuTitles(menu.get()), (QStringList{text("Everywhere"), text("alpha"), text("Item 2"), text("Item 10")}));
  EXPECT_EQ(screen->workspaceButton()->text(), text("Everywhere"));
  for (QAction* action : menu->actions())
    if (action->text() == text("Item 2")) action->trigger();
  EXPECT_EQ(session().state().workspaceID, text("W2"));
  drain();
  EXPECT_EQ(screen->workspaceButton()->text(), text("Item 2"));
  // The button looks selected while a workspace limits the list, so the filter stays noticeable
  // with the menu closed.
  EXPECT_TRUE(screen->workspaceButton()->style().selected);
}

TEST(TaskWorkspaceChoices, NaturalOrderKeepsEqualTitlesInTheStoreOrderWhateverTheLocale) {
  // The C locale compares digits as text; the menu's order does not follow it.
  const QLocale before;
  for (const QLocale& locale : {QLocale(QStringLiteral("en_GB")), QLocale::c()}) {
    // The default locale is shared by the whole test program, so the one found at the start is put
    // back after the loop.
    QLocale::setDefault(locale);
    std::vector<TaskWorkspaceChoice> choices = {{text("1"), text("Item 10")}, {text("2"), text("same")},
                                                {text("3"), text("Item 2")},  {text("4"), text("Same")},
                                                {text("5"), text("item 9")},  {text("6"), text("same")}};
    sortTaskWorkspaceChoices(choices);
    std::vector<QString> ids;
    for (const TaskWorkspaceChoice& choice : choices) ids.push_back(choice.id);
    // "item 9" falls between 2 and 10 whatever its case. "same", "Same" and "same" count as equal
    // and keep the order they came in: 2, 4, 6.
    EXPECT_EQ(ids, (std::vector<QString>{text("3"), text("5"), text("1"), text("2"), text("4"), text("6")}))
        << locale.name().toStdString();
  }
  QLocale::setDefault(before);
}

TEST_F(TaskScreenTest, TheWorkspaceMenuTellsSameTitledWorkspacesApartAsTheWholeLibraryLabelsDo) {
  // Same-titled thoughts beside the workspaces must change nothing: the menu
  // reads the workspaces' labels alone.
  Archive archive = errands(1);
  auto add = [&](const char* id, const char* title, bool saved, bool trashed) {
    addWorkspace(archive, library.clock, id, title, saved, trashed);
  };
  add("W1", "Desk", true, false);
  add("W2", "desk", true, false);
  add("W3", "Desk", true, true);
  add("W4", "Desk", false, false);
  add("W5", "Garden", true, false);
  add("W6", "Garden", true, true);
  for (const char* id : {"T1", "T2"})
    archive.collection.thoughts.set(text(id), Thought::make(text(id), text("Desk"), {}, library.clock));
  const Collection& whole = archive.collection;
  // Despite its name this holds every workspace, trashed and unsaved ones included;
  // taskWorkspaceChoices() has to leave those out by itself.
  std::vector<Workspace> saved;
  whole.workspaces.forEach([&](const QString&, const Workspace& workspace) { saved.push_back(workspace); });

  std::vector<TaskWorkspaceChoice> expected;
  // Built without the Trash, while the contexts further down include it. The menu numbers live
  // workspaces among themselves, whereas a single title has to tell a trashed workspace apart too.
  const DestinationContexts live = DestinationContexts::build(whole, false);
  for (const Workspace& workspace : saved)
    if (workspace.saved && !workspace.trashed)
      expected.push_back({workspace.id, live.workspaceTitle(workspace.id, whole)});
  sortTaskWorkspaceChoices(expected);
  EXPECT_EQ(taskWorkspaceChoices(saved, whole), expected);
  // "Desk" and "desk" differ in case alone and still count as the same title, so the first of them
  // gets a number.
  EXPECT_EQ(expected.front().title, text("Desk · Workspace 1"));

  const DestinationContexts everyone = DestinationContexts::build(whole, true);
  for (const char* id : {"W1", "W2", "W3", "W5", "W6"})
    EXPECT_EQ(taskWorkspaceTitle(text(id), whole), everyone.workspaceTitle(text(id), whole)) << id;
  // W6 is in the Trash and still gets a number beside the live W5, because a filter may name a
  // workspace that has been trashed since. An unknown ID reads "Everywhere", as no filter does.
  EXPECT_EQ(taskWorkspaceTitle(text("W6"), whole), text("Garden · Workspace 2"));
  EXPECT_EQ(taskWorkspaceTitle(text("nowhere"), whole), text("Everywhere"));
}

TEST_F(TaskScreenTest, TheSortMenuNamesItsScopeAndIsAbsentOnCompleted) {
  openLibrary(errands(1));
  showScreen();
  struct Case {
    TaskListPage page;
    const char* section;
    const char* help;
  };
  // The tooltip names the scope and the current order, while the first menu entry gives the scope
  // alone. Today sorts across thoughts; All keeps tasks under their thoughts and sorts inside
  // them.
  for (const Case& c : {Case{TaskListPage::today, "Across thoughts", "Sort tasks · Due date"},
                        Case{TaskListPage::all, "Within each thought", "Sort within each thought · Due date"}}) {
    session().setPage(c.page);
    drain();
    EXPECT_TRUE(screen->sortButton()->isVisibleTo(screen));
    EXPECT_EQ(screen->sortButton()->toolTip(), text(c.help));
    std::unique_ptr<QMenu> menu(screen->makeSortMenu(nullptr));
    EXPECT_EQ(menu->actions().front()->text(), text(c.section));
  }
  session().setPage(TaskListPage::completed);
  drain();
  EXPECT_FALSE(screen->sortButton()->isVisibleTo(screen));
}

TEST_F(TaskScreenTest, AFilterOnATrashedWorkspaceFallsBackToEverywhere) {
  Archive archive = errands(2, kToday);
  Workspace desk = Workspace::make(text("W1"), text("Desk"), std::nullopt, {}, library.clock);
  desk.saved = true;
  archive.collection.workspaces.set(desk.id, desk);
  openLibrary(archive);
  session().setScope(text("W1"));
  showScreen();
  Archive next = store().archive();
  // Copies the record and writes it back, as the trashed mark has to reach the store through a new
  // archive and not by changing the live one.
  Workspace trashed = *next.collection.workspaces.find(text("W1"));
  trashed.trashed = Timestamp{9};
  next.collection.workspaces.set(trashed.id, trashed);
  store().setArchive(next);
  waitForRows();
  // The session itself drops the filter, not just the button's label; otherwise the list would
  // stay limited to a workspace the menu no longer offers.
  EXPECT_EQ(session().state().workspaceID, std::nullopt);
  EXPECT_EQ(screen->workspaceButton()->text(), text("Everywhere"));
}

} // namespace tasks_screen_test

// The move picker driven like a user: opened inside the window beside the
// row it was chosen on, recent thoughts for an empty query (never the
// task's own), typing filters, Return on a thought moves the task and
// closes, a refusal stays open until the user types, and a read-only
// library disables every row.
#include "TaskComposeFixture.h"
#include "tests/support/DrawnText.h"

#include "Velmora/controls/PaletteInput.h"
#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/SymbolView.h"
#include "Velmora/tasks/views/compose/TaskMovePicker.h"
#include "Velmora/tasks/views/compose/TaskMoveRows.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>

using namespace velmora;
using namespace velmora::testing;

namespace task_move_picker_test {

// Opens a TaskMovePicker on one task of the fixture's library, types into its input and checks the
// listed matches, the highlight, the messages and the resulting move. Matches arrive some time
// after a query changes, so tests wait with waitFor() for the expected list before they press
// Return or read rows. Most tests construct the picker through open(), while the placement tests
// use TaskMovePicker::present() with a row to stand beside. The picker pointer is set by either
// route and must be set before titles(), offers() or type() is called.
class TaskMovePickerTest : public ComposeTest {
protected:
  TaskMovePicker& open(const char* taskID) {
    picker = new TaskMovePicker(store(), composeText(taskID), Appearance::light, window.get());
    picker->show();
    settle();
    return *picker;
  }
  std::vector<QString> titles() const {
    std::vector<QString> result;
    for (const SearchMatch& match : picker->matches()) result.push_back(match.title);
    return result;
  }
  bool offers(const char* title) const {
    const std::vector<QString> listed = titles();
    return std::ranges::find(listed, composeText(title)) != listed.end();
  }
  // Appends to whatever the input already holds, so successive calls build up one query.
  void type(const char* text) {
    picker->input()->setFocus();
    QTest::keyClicks(picker->input(), text);
  }
  // A QPointer turns null when the picker is destroyed, which is how the tests see that it has
  // closed.
  QPointer<TaskMovePicker> picker;
};

TEST_F(TaskMovePickerTest, ItOpensInsideTheWindowBesideItsRowAndClosesOnAPressElsewhere) {
  window->resize(900, 1000);
  // Counted before the first picker opens, so a picker made as a window of its own would raise the
  // number.
  const qsizetype windows = QApplication::topLevelWidgets().size();
  struct Case {
    int rowTop;
    bool above;
  };
  // A row near the top opens it below; one near the bottom of the window
  // (where "below" was off the screen) above; so does one lower than the
  // middle, where the picker fits below only until its results arrive.
  for (const Case c : {Case{120, false}, Case{940, true}, Case{700, true}}) {
    auto* row = new QWidget(window.get());
    row->setGeometry(0, c.rowTop, 900, 40);
    row->show();
    picker = TaskMovePicker::present(store(), composeText("A"), row, Appearance::light);
    ASSERT_FALSE(picker.isNull());
    // The picker's height depends on its results, so its place is measured only once they are
    // listed.
    ASSERT_TRUE(waitFor([&] { return !picker->matches().empty(); }));
    settle();
    const QRect frame = picker->geometry();
    EXPECT_FALSE(picker->isWindow());
    // The picker keeps 8 px from each edge of the window: in 900 by 1000 it may cover x from 8 to
    // 891 and y from 8 to 991.
    EXPECT_TRUE(window->rect().adjusted(8, 8, -8, -8).contains(frame)) << c.rowTop;
    EXPECT_EQ(frame.height(), picker->sizeHint().height()) << c.rowTop << ": the whole picker, not cut";
    // The row at 700 ends at 740 and leaves about 250 px below it within the margin, too little
    // for the filled picker, so that case expects it above.
    if (c.above)
      EXPECT_LE(frame.bottom(), row->geometry().top()) << c.rowTop;
    else
      EXPECT_GE(frame.top(), row->geometry().bottom()) << c.rowTop;
    EXPECT_TRUE(picker->input()->hasFocus());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_TRUE(picker.isNull()) << "a press elsewhere closes it";
    // The row belongs to the window and would otherwise remain there, beside the row of the next
    // case.
    delete row;
  }
}

TEST_F(TaskMovePickerTest, InAShortMainWindowItLeavesTheMenuBarUncovered) {
  // The main window owns the content, the row and the picker, so leaving the test destroys them
  // together and clears the QPointer.
  QMainWindow main;
  main.menuBar()->addMenu(composeText("File"));
  auto* content = new QWidget;
  main.setCentralWidget(content);
  main.resize(900, 240);
  main.show();
  settle();
  auto* row = new QWidget(content);
  // The row ends 10 px above the bottom of the content, so the picker has to open upwards, towards
  // the menu bar.
  row->setGeometry(0, content->height() - 50, 900, 40);
  row->show();
  picker = TaskMovePicker::present(store(), composeText("A"), row, Appearance::light);
  ASSERT_FALSE(picker.isNull());
  ASSERT_TRUE(waitFor([&] { return !picker->matches().empty(); }));
  settle();
  EXPECT_EQ(picker->window(), &main);
  EXPECT_TRUE(PopupPlacement::bounds(main).contains(picker->geometry()))
      << picker->geometry().top() << " under the menu bar ending at " << content->geometry().top();
}

// The search line: the magnifying glass beside the field, on the inset
// colour in a rectangle rounded by 8.
TEST_F(TaskMovePickerTest, TheSearchLineHasTheGlassOnARoundedInset) {
  open("A");
  auto* line = picker->findChild<QWidget*>(QStringLiteral("task-move-search"));
  auto* glass = picker->findChild<SymbolView*>(QStringLiteral("task-move-search-symbol"));
  ASSERT_TRUE(line && glass);
  EXPECT_EQ(glass->parentWidget(), line);
  EXPECT_EQ(glass->name(), QStringLiteral("magnifyingglass"));
  EXPECT_TRUE(hasSymbol(glass->name()));
  EXPECT_LT(glass->geometry().right(), picker->input()->geometry().left()) << "before the field";
  // QRect's right() is the last column inside the rectangle, hence the extra 1: a glass ending at
  // column 23 and a field starting at 32 have 8 free columns between them.
  EXPECT_EQ(picker->input()->geometry().left() - glass->geometry().right() - 1, 8);
  const QImage shot = line->grab().toImage();
  const QColor inset = paletteColor(PaletteColor::inset, Appearance::light);
  // With a radius of 8 the corner pixel lies outside the arc. The two points checked next lie just
  // inside the straight parts of the top and left edges, so they must have the full colour.
  EXPECT_NE(shot.pixelColor(0, 0).rgb(), inset.rgb()) << "a rounded corner";
  EXPECT_EQ(shot.pixelColor(8, 1).rgb(), inset.rgb());
  EXPECT_EQ(shot.pixelColor(1, shot.height() / 2).rgb(), inset.rgb());
}

// A title longer than two lines shows two, the second ending in "…", and
// rows are as wide as the list beside its scroll bar: no line is cut.
TEST_F(TaskMovePickerTest, LongTitlesEndInAnEllipsisOnTheirSecondLine) {
  Archive next = store().archive();
  QString words;
  // Thirty numbered words make a title far longer than two lines. The number put in front of it
  // below keeps the twelve titles different.
  for (int i = 0; i < 30; ++i) words += QStringLiteral("harbour%1 ").arg(i);
  for (int i = 0; i < 12; ++i)
    addThought(next.collection, QStringLiteral("%1 %2").arg(i).arg(words.trimmed()),
               {Block::make(QStringLiteral("L%1").arg(i), BlockKind::paragraph, QStringLiteral("line"))}, Timestamp{2});
  store().setArchive(std::move(next));
  open("A");
  // More than twelve matches means that the new thoughts are listed along with at least one from
  // the fixture, so this cannot pass on the list from before the change.
  ASSERT_TRUE(waitFor([&] { return picker->matches().size() > 12; }));
  settle();
  QListWidget* list = picker->list();
  ASSERT_TRUE(list->verticalScrollBar()->isVisible()) << "more rows than the list's height";
  for (int row = 0; row < list->count(); ++row)
    EXPECT_LE(list->visualItemRect(list->item(row)).right(), list->viewport()->width() - 1) << row;
  bool elided = false;
  for (const DrawnText& text : drawnTexts(*list->viewport())) {
    // Rows wholly in view only: the others are scrolled.
    const QListWidgetItem* item = list->itemAt(text.ink.center().toPoint());
    // A row partly scrolled out of view has its text cut by the viewport's edge, which says
    // nothing about the layout, so it is skipped.
    if (!item || !list->viewport()->rect().contains(list->visualItemRect(item))) continue;
    EXPECT_FALSE(text.cut()) << text.text.toStdString();
    elided = elided || text.text.endsWith(QChar(0x2026));
  }
  // Without this the loop could pass by skipping each row or by meeting only short titles.
  EXPECT_TRUE(elided) << "a long title ends in an ellipsis";
}

TEST_F(TaskMovePickerTest, AnEmptyQueryListsOtherThoughtsAndTypingFilters) {
  open("A");
  ASSERT_TRUE(waitFor([&] { return !picker->matches().empty(); }));
  EXPECT_TRUE(offers("Home"));
  EXPECT_TRUE(offers("Garden"));
  EXPECT_FALSE(offers("Errands")) << "the task's own thought";
  EXPECT_FALSE(picker->emptyLine()->isVisible());
  EXPECT_FALSE(picker->issueLine()->isVisible());
  ASSERT_TRUE(picker->selection().id);
  EXPECT_EQ(*picker->selection().id, picker->matches().front().id()) << "the first row is highlighted";
  // Up and Down move the highlight and stop at both ends.
  std::vector<QString> ids;
  for (const SearchMatch& match : picker->matches()) ids.push_back(match.id());
  ASSERT_EQ(ids.size(), 3u) << "Home, Garden, Loose";
  picker->input()->setFocus();
  // Four presses on three rows go 1, 2, 2, 2. A highlight that wrapped round would end on row 1
  // instead.
  for (int i = 0; i < 4; ++i) QTest::keyClick(picker->input(), Qt::Key_Down);
  EXPECT_EQ(picker->selection().id, ids.back());
  EXPECT_EQ(picker->list()->currentRow(), 2);
  QTest::keyClick(picker->input(), Qt::Key_Up);
  EXPECT_EQ(picker->selection().id, ids[1]);

  type("gard");
  ASSERT_TRUE(waitFor([&] { return titles() == std::vector<QString>{composeText("Garden")}; }));
  // The key ends in a colon and the query, which ties the listed rows to the text that was typed.
  EXPECT_TRUE(picker->searchKey().endsWith(composeText(":gard")));
  EXPECT_TRUE(picker->list()->item(0)->text().contains(composeText("roses"))) << "previews show while typing";
  // The preview is its own smaller, grey line under the title.
  QListWidgetItem* row = picker->list()->item(0);
  EXPECT_EQ(row->data(kTaskMoveTitleRole).toString(), composeText("Garden"));
  EXPECT_TRUE(row->data(kTaskMovePreviewRole).toString().contains(composeText("roses")));
  const TaskMoveRowLook look = TaskMoveRowLook::of(picker->list()->font(), picker->list()->palette());
  EXPECT_EQ(look.title.pixelSize(), 13);
  EXPECT_EQ(look.title.weight(), QFont::Medium);
  EXPECT_EQ(look.preview.pixelSize(), 12);
  EXPECT_EQ(look.previewColour, picker->list()->palette().color(QPalette::PlaceholderText));
  EXPECT_NE(look.previewColour, look.titleColour);
  const int width = row->sizeHint().width();
  EXPECT_EQ(row->sizeHint().height(),
            taskMoveRowHeight(look, composeText("Garden"), row->data(kTaskMovePreviewRole).toString(), width));
  // The same title without a preview gives a lower row, so the preview does take up height of its
  // own.
  EXPECT_GT(row->sizeHint().height(), taskMoveRowHeight(look, composeText("Garden"), QString(), width));
  // Long words stop at two lines each.
  const QString longWords = QStringList(QList<QString>(80, QStringLiteral("word"))).join(QLatin1Char(' '));
  // Doubling both texts leaves the height as it was, which shows that the limit on lines sets it
  // and not the length.
  EXPECT_EQ(taskMoveRowHeight(look, longWords, longWords, width),
            taskMoveRowHeight(look, longWords + longWords, longWords + longWords, width));

  // Added to "gard" this makes "gardenzzz", which matches nothing.
  type("enzzz");
  ASSERT_TRUE(waitFor([&] { return picker->matches().empty(); }));
  EXPECT_TRUE(picker->emptyLine()->isVisible());
  EXPECT_EQ(picker->emptyLine()->text(), composeText("No matching thoughts."));
  QTest::keyClick(picker->input(), Qt::Key_Return);
  EXPECT_FALSE(picker.isNull()) << "Return with nothing listed does nothing";
}

TEST_F(TaskMovePickerTest, ALibraryWithNoOtherThoughtSaysSo) {
  // The one to-do of a library holding nothing else.
  Archive lone;
  // The only to-do sits in the only thought, and a task's own thought is not offered, so nothing
  // is left to list.
  Block task = Block::make(composeText("ONLY"), BlockKind::todo, composeText("alone"));
  addThought(lone.collection, composeText("Only"), {task}, Timestamp{1});
  TaskLibrary other;
  other.write(lone);
  other.open();
  picker = new TaskMovePicker(other.store(), composeText("ONLY"), Appearance::light, window.get());
  picker->show();
  // An empty match list would also be true before the search has answered, so the wait is for the
  // key of the empty query together with the visible message.
  ASSERT_TRUE(
      waitFor([&] { return picker->searchKey().endsWith(QLatin1Char(':')) && picker->emptyLine()->isVisible(); }));
  settle();
  EXPECT_TRUE(picker->matches().empty());
  EXPECT_EQ(picker->emptyLine()->text(), composeText("No other thoughts yet."));
  // This picker works on the store of the local library, while its parent window belongs to the
  // fixture and lives longer. It must go before that library does.
  delete picker.data();
}

TEST_F(TaskMovePickerTest, ReturnOnAThoughtMovesTheTaskAndCloses) {
  open("A");
  type("home");
  // Return acts on the highlighted row, so the list has to be down to "Home" before the key is
  // pressed.
  ASSERT_TRUE(waitFor([&] { return titles() == std::vector<QString>{composeText("Home")}; }));
  QTest::keyClick(picker->input(), Qt::Key_Return);
  settle();
  EXPECT_TRUE(picker.isNull());
  const std::vector<QString>& home = collection().thoughts.find(thoughtNamed("Home"))->blocks;
  // A moved task is placed after the blocks its new thought already has.
  EXPECT_EQ(home.back(), composeText("A"));
  EXPECT_EQ(lastTaskLabel(), composeText("Move task"));
  EXPECT_EQ(store().interface().notice, composeText("Moved to \u201CHome\u201D."));
}

TEST_F(TaskMovePickerTest, ARefusalStaysOpenUntilTheUserTypes) {
  open("A");
  type("home");
  ASSERT_TRUE(waitFor([&] { return titles() == std::vector<QString>{composeText("Home")}; }));
  // The task reaches "Home" another way before the list catches up.
  ASSERT_TRUE(moveTask(store(), composeText("A"), thoughtNamed("Home")).has_value());
  // Nothing runs between the move and this key, so the list still offers "Home" and the refusal
  // comes from the attempt itself.
  QTest::keyClick(picker->input(), Qt::Key_Return);
  ASSERT_FALSE(picker.isNull());
  EXPECT_EQ(picker->issue(), TaskMoveFailure::alreadyThere);
  EXPECT_TRUE(picker->issueLine()->isVisible());
  EXPECT_EQ(picker->issueLine()->text(),
            composeText("This task is already in that thought. Choose another destination."));

  // Any edit of the query withdraws the refusal; here "home" becomes "hom".
  QTest::keyClick(picker->input(), Qt::Key_Backspace);
  EXPECT_EQ(picker->issue(), std::nullopt);
  EXPECT_FALSE(picker->issueLine()->isVisible());
}

TEST_F(TaskMovePickerTest, ReadOnlyShowsWhyAndDisablesEveryRow) {
  open("A");
  // Waiting for rows first keeps the loop over them below from passing on an empty list.
  ASSERT_TRUE(waitFor([&] { return !picker->matches().empty(); }));
  // Holding the saving makes the library read-only while the picker is open, so the picker has to
  // notice the change by itself.
  store().saving().hold();
  settle();
  EXPECT_EQ(picker->issue(), TaskMoveFailure::readOnly);
  EXPECT_EQ(picker->issueLine()->text(), composeText("Writing is read-only during recovery. You can move this task "
                                                     "when writing is available again."));
  for (int row = 0; row < picker->list()->count(); ++row)
    EXPECT_FALSE(picker->list()->item(row)->flags() & Qt::ItemIsEnabled);
  const Collection before = collection();
  // Return is tried as well as the row flags, since the key reaches the input and not the disabled
  // row.
  QTest::keyClick(picker->input(), Qt::Key_Return);
  EXPECT_EQ(collection(), before);
}

} // namespace task_move_picker_test

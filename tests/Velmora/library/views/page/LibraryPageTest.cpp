#include "Velmora/library/views/page/LibraryPage.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/library/LibrarySession.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/views/page/LibraryRowAccessibility.h"
#include "Velmora/library/views/page/LibraryRows.h"
#include "core/foundation/Pending.h"

#include "tests/Velmora/library/LibraryStoreFixture.h"
#include "tests/support/SymbolInk.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace velmora::testing {
namespace {

// Answers each search when the test says so, or fails it.
class HeldIndex final : public LocalSearch {
public:
  // The Pending is taken before a failure is applied, because failing destroys the promise it
  // comes from. A failed search still adds to both lists, so a request and its promise keep the
  // same position.
  Pending<LocalSearchResult> search(LocalSearchRequest request) override {
    requests.push_back(request);
    promises.push_back(std::make_unique<Promise<LocalSearchResult>>());
    Pending<LocalSearchResult> future = promises.back()->pending();
    if (failing) fail(promises.size() - 1);
    return future;
  }
  // Resolved on the spot and not recorded, so calls here don't shift the positions that tests use
  // to answer searches.
  Pending<LocalSearchResult> present(std::vector<SearchMatch> matches, LocalSearchRequest) override {
    return fulfilled(std::make_shared<LocalSearchAnswer>(LocalSearchAnswer{matches, matches}));
  }
  // Takes the rows by value because the request may reorder them, so the caller's own vector keeps
  // its order. The position must be of a search that hasn't failed: a failed one has a null
  // promise. Events are drained so that the page has taken in the answer before the test looks at
  // it.
  void answer(std::size_t index, std::vector<SearchMatch> rows) {
    // Does the worker's part of the job: when the request brings an arranging step, it runs on the
    // rows before they are delivered.
    if (requests.at(index).arrange) requests.at(index).arrange(rows, requests.at(index).library);
    promises.at(index)->fulfil(std::make_shared<LocalSearchAnswer>(LocalSearchAnswer{rows, rows}));
    drainEvents();
  }
  void fail(std::size_t index) {
    promises.at(index).reset(); // the index gave up: its Pending is cancelled
  }

  // While true, each new search is cancelled before it returns; searches already waiting are left
  // as they are.
  bool failing = false;
  std::vector<LocalSearchRequest> requests;
  // Held by pointer so that one promise can be dropped while its slot stays, which keeps later
  // positions in step with the requests.
  std::vector<std::unique_ptr<Promise<LocalSearchResult>>> promises;
};

// Leaves the workspace id unset, which is how a thought's row is told from a workspace's in these
// tests.
SearchMatch thoughtRow(const ContentRef& ref, const QString& title) {
  SearchMatch match;
  match.ref = ref;
  match.title = title;
  return match;
}

class LibraryPageTest : public LibraryStoreFixture {
protected:
  // The page goes first, since it was built on the store, the session and the index. Dropping the
  // promises cancels any search still waiting, and a living page would take that as a failed load.
  // The fixture's own teardown comes last.
  void TearDown() override {
    page.reset();
    index.promises.clear();
    index.requests.clear();
    LibraryStoreFixture::TearDown();
  }
  // The page shown as the Library, at a usual size.
  void show() {
    // A test that needs a scope, a pin or held saving before the page exists makes the store
    // itself; this keeps that store instead of replacing it.
    if (!store) makeStore();
    store->updateInterface([](InterfaceState& ui) { ui.browserDestination = BrowserDestination::library; });
    page = std::make_unique<LibraryPage>(*store, library(), index, Appearance::light);
    LibraryPageActions actions;
    // Ids are kept in the order they were opened, so a test can check both which row opened and
    // that nothing else did.
    actions.open = [this](const SearchMatch& row) { opened.push_back(row.id()); };
    actions.newThought = [this] { ++newThoughts; };
    page->setActions(actions);
    page->resize(900, 600);
    page->show();
    // After this the first search is waiting at position 0, ready to be answered.
    drainEvents();
  }
  // Typing may start more than one search, so tests take the latest as requests.size() - 1 instead
  // of counting on a fixed position.
  void type(const QString& text) {
    page->filterField()->field()->setFocus();
    QTest::keyClicks(page->filterField()->field(), text);
    drainEvents();
  }
  // Keys go to the filter field even when they are meant for the list: the page moves the
  // highlight and opens rows while the keyboard stays in the filter.
  void press(Qt::Key key) {
    QTest::keyClick(page->filterField()->field(), key);
    drainEvents();
  }
  std::vector<QString> shownTitles() const {
    std::vector<QString> titles;
    for (const SearchMatch& row : page->model()->rows()) titles.push_back(row.title);
    return titles;
  }

  // Declared before the page, so members are destroyed in the order the page needs: page first,
  // then the index it refers to.
  HeldIndex index;
  std::unique_ptr<LibraryPage> page;
  std::vector<QString> opened;
  int newThoughts = 0;
};

TEST_F(LibraryPageTest, AnEmptyLibraryInvitesANewThoughtAndHasNoWorkspaces) {
  show();
  ASSERT_EQ(index.requests.size(), 1u);
  // The search has been asked but not answered, which is the only moment the loading state can be
  // seen.
  EXPECT_TRUE(page->loadingIndicator()->isVisible());
  index.answer(0, {});
  EXPECT_FALSE(page->showingList());
  EXPECT_EQ(page->statusTitle()->text(), QStringLiteral("Your writing starts here."));
  EXPECT_EQ(page->statusMessage()->text(), QStringLiteral("Create a thought whenever you’re ready."));
  ASSERT_TRUE(page->newThoughtButton()->isVisible());
  QTest::mouseClick(page->newThoughtButton(), Qt::LeftButton);
  EXPECT_EQ(newThoughts, 1);

  QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("page-tab-Workspaces")), Qt::LeftButton);
  drainEvents();
  EXPECT_EQ(index.requests.back().scope, SearchScope::workspaces);
  index.answer(index.requests.size() - 1, {});
  EXPECT_EQ(page->statusTitle()->text(), QStringLiteral("No workspaces yet."));
  // The whole sentence shows, on as many lines as it takes.
  QLabel* message = page->statusMessage();
  EXPECT_EQ(message->text(), QStringLiteral("Explore a thought’s connections, then save the canvas as a workspace."));
  const QRect room = message->contentsRect();
  // Measures the text with word wrap inside the label's own room, so a label that is too short
  // shows up as a needed height greater than the room's.
  const QRect needed =
      message->fontMetrics().boundingRect(room, int(Qt::TextWordWrap | Qt::AlignHCenter), message->text());
  EXPECT_LE(needed.height(), room.height()) << "lines cut off below the first";
  EXPECT_LE(needed.width(), room.width());
  EXPECT_EQ(message->width(), 340) << "as wide as it may be on a page this wide";
  // Both rectangles are in the parent's coordinates, so their centres compare directly. The 2
  // pixels allow for whole-number rounding.
  EXPECT_NEAR(message->geometry().center().x(), message->parentWidget()->rect().center().x(), 2) << "centred";
  // On a narrow page, as wide as the page lets it be.
  page->resize(340, 600);
  drainEvents();
  // Makes sure the page is narrow enough for the next check to mean something. With a parent 400
  // wide or more, the 340 limit could apply instead of the margins; with one 340 wide, the label
  // must be at least 280.
  ASSERT_LT(message->parentWidget()->width(), 340 + 60);
  EXPECT_GE(message->width(), message->parentWidget()->width() - 60);
  const QRect narrowRoom = message->contentsRect();
  EXPECT_LE(message->fontMetrics()
                .boundingRect(narrowRoom, int(Qt::TextWordWrap | Qt::AlignHCenter), message->text())
                .height(),
            narrowRoom.height());
  EXPECT_FALSE(page->newThoughtButton()->isVisible());
  // The chosen scope is also written to the preferences, as text.
  EXPECT_EQ(preferences->value(QStringLiteral("libraryScope")).toString(), QStringLiteral("workspaces"));
}

TEST_F(LibraryPageTest, TheCategoryTabsAreThePageTabsAndEveryClickSetsTheScope) {
  makeStore();
  // Set before the page is built, so the tabs have to start from a scope that has no tab of its
  // own.
  library().setScope(SearchScope::all);
  show();
  PageTabs* tabs = page->categoryTabs();
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->accessibleName(), QStringLiteral("Library category"));
  auto* thoughts = page->findChild<ControlButton*>(QStringLiteral("page-tab-Thoughts"));
  auto* workspaces = page->findChild<ControlButton*>(QStringLiteral("page-tab-Workspaces"));
  ASSERT_TRUE(thoughts && workspaces);
  EXPECT_EQ(tabs->selection(), 0) << "the scope all shows Thoughts chosen";
  // Choosing the tab that already shows as chosen still narrows to thoughts.
  QTest::mouseClick(thoughts, Qt::LeftButton);
  drainEvents();
  // The selection was already 0, so a page that listened only for changes of selection would miss
  // this click and leave the scope at all.
  EXPECT_EQ(library().scope(), SearchScope::thoughts);
  EXPECT_EQ(index.requests.back().scope, SearchScope::thoughts);
  QTest::mouseClick(workspaces, Qt::LeftButton);
  drainEvents();
  EXPECT_EQ(library().scope(), SearchScope::workspaces);
  EXPECT_EQ(tabs->selection(), 1);
  // An exact comparison works here because 0.75 has an exact binary form.
  EXPECT_EQ(tabs->underlineOpacity(1), 0.75);
}

TEST_F(LibraryPageTest, NewThoughtIsDisabledReadOnly) {
  makeStore();
  // Holding the saving makes the store read only. It is done before the page shows, so the button
  // has to come up disabled, and it is released before teardown.
  store->saving().hold();
  show();
  index.answer(0, {});
  EXPECT_TRUE(page->newThoughtButton()->isVisible());
  EXPECT_FALSE(page->newThoughtButton()->isEnabled());
  store->saving().release();
}

TEST_F(LibraryPageTest, AFilterOfSpacesIsOrderedAsBlankButSaysNoMatches) {
  show();
  index.answer(0, {});
  type(QStringLiteral("  "));
  // The spaces reach the index untrimmed. The filter therefore counts as blank for ordering, but
  // as text for the message, which is why the invitation to write isn't shown.
  ASSERT_EQ(index.requests.back().query, QStringLiteral("  "));
  EXPECT_TRUE(index.requests.back().arrange) << "a blank filter is ordered on the worker";
  index.answer(index.requests.size() - 1, {});
  EXPECT_EQ(page->statusTitle()->text(), QStringLiteral("No matches."));
  EXPECT_EQ(page->statusMessage()->text(), QStringLiteral("Try another word from the name or writing."));
  EXPECT_FALSE(page->newThoughtButton()->isVisible());
}

TEST_F(LibraryPageTest, TypingCancelsTheOlderLoadWhoseRowsNeverAppear) {
  const ContentRef a = addThoughtOf(QStringLiteral("Apple"), {QStringLiteral("Apple")});
  const ContentRef b = addThoughtOf(QStringLiteral("Apricot"), {QStringLiteral("Apricot")});
  show();
  index.answer(0, {});
  type(QStringLiteral("a"));
  const std::size_t older = index.requests.size() - 1;
  type(QStringLiteral("p"));
  const std::size_t newer = index.requests.size() - 1;
  ASSERT_GT(newer, older);
  // The cancel flag is shared with the request, so the index can see it change after the search
  // was asked.
  EXPECT_TRUE(index.requests[older].cancel->load());
  EXPECT_FALSE(index.requests[newer].cancel->load());
  // Answers the cancelled search anyway. An index may finish before it notices the flag, so the
  // page must drop late rows itself and not rely on cancelling alone.
  index.answer(older, {thoughtRow(a, QStringLiteral("Apple")), thoughtRow(b, QStringLiteral("Apricot"))});
  EXPECT_TRUE(page->model()->rows().empty());
  index.answer(newer, {thoughtRow(b, QStringLiteral("Apricot"))});
  EXPECT_EQ(shownTitles(), std::vector<QString>{QStringLiteral("Apricot")});
}

TEST_F(LibraryPageTest, AFailingIndexOffersTryAgainWhichReloadsTheSameFilter) {
  // Set before the page shows, so the first load fails as well as the one started by typing.
  index.failing = true;
  show();
  type(QStringLiteral("x"));
  const QString failure = QStringLiteral("Couldn’t load the library.");
  EXPECT_EQ(page->errorLabel()->text(), failure);
  ASSERT_TRUE(page->retryButton()->isVisible());
  // Compared after the click to show that one press of the button sends exactly one search.
  const std::size_t before = index.requests.size();
  QTest::mouseClick(page->retryButton(), Qt::LeftButton);
  drainEvents();
  ASSERT_EQ(index.requests.size(), before + 1);
  EXPECT_EQ(index.requests.back().query, QStringLiteral("x"));
  EXPECT_TRUE(page->errorLabel()->isVisible()) << "the second failure shows the message again";
  EXPECT_EQ(page->errorLabel()->text(), failure);
  // Must be turned off before the click: a search made while failing has no promise left to
  // answer.
  index.failing = false;
  QTest::mouseClick(page->retryButton(), Qt::LeftButton);
  drainEvents();
  index.answer(index.requests.size() - 1, {});
  EXPECT_FALSE(page->errorLabel()->isVisible());
  EXPECT_EQ(page->statusTitle()->text(), QStringLiteral("No matches."));
}

TEST_F(LibraryPageTest, KeysMoveTheHighlightAndReturnOpensOnlyACurrentRow) {
  std::vector<SearchMatch> rows;
  for (int i = 0; i < 3; ++i) {
    const QString title = QStringLiteral("Thought %1").arg(i);
    rows.push_back(thoughtRow(addThoughtOf(title, {title}), title));
  }
  show();
  // The answer is arranged on a copy, so the order here may differ from the page's. The test reads
  // the rows back from the model before it compares ids.
  index.answer(0, rows);
  ASSERT_TRUE(page->showingList());
  // Listed newest first, equal dates by id.
  rows = page->model()->rows();
  EXPECT_EQ(library().selection().id, rows[0].id()) << "a finished load highlights the first row";
  press(Qt::Key_Up);
  EXPECT_EQ(library().selection().id, rows[0].id());
  // From row 0 of three, the first two presses reach row 2 and the other two must leave it there,
  // without wrapping round to the top.
  for (int i = 0; i < 4; ++i) press(Qt::Key_Down);
  EXPECT_EQ(library().selection().id, rows[2].id()) << "Down stops on the last row";
  press(Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<QString>{rows[2].id()});

  // A change of the library disables the rows until the reload arrives.
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  ContentRef added;
  {
    // The archive is copied, changed and set as a whole. That makes the listed rows out of date
    // and has the page ask the index again.
    Archive next = store->archive();
    added = addThought(next.collection, QStringLiteral("Added"), clock.now());
    store->setArchive(next);
  }
  drainEvents();
  EXPECT_FALSE(page->model()->enabled());
  press(Qt::Key_Return);
  EXPECT_EQ(opened.size(), 1u) << "stale rows open nothing";
  index.answer(index.requests.size() - 1, rows);
  EXPECT_TRUE(page->model()->enabled());
  // The reload brings the same three rows. The highlight is matched by id, so it stays on the last
  // row and doesn't return to the first, as it would on a first load.
  EXPECT_EQ(library().selection().id, rows[2].id()) << "the highlight stays on a listed id";
}

// The filter is the pages' shared field, as the window shows it: 32 high
// under the tabs, a magnifying glass at its left, a clear button only while
// there is text, which empties the filter and keeps the keyboard in it.
TEST_F(LibraryPageTest, TheFilterIsThePagesFilterFieldWithItsGlassAndClearButton) {
  show();
  index.answer(0, {});
  PageFilterField* filter = page->filterField();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->height(), 32);
  EXPECT_EQ(filter->field()->accessibleName(), QStringLiteral("Filter library"));
  EXPECT_EQ(filter->field()->placeholderText(), QStringLiteral("Filter thoughts…"));
  EXPECT_TRUE(filter->field()->hasFocus()) << "focused when the page shows";
  EXPECT_GT(filter->mapTo(page.get(), QPoint(0, 0)).y(), page->categoryTabs()->geometry().bottom());
  // For a height of 32 the middle is 16: the glass is looked for 14 square from y 9, and the clear
  // button 24 square from y 4.
  const int middle = filter->height() / 2;
  QColor glass = primaryLabelColor(Appearance::light);
  glass.setAlphaF(0.5F);
  // The score is a measure of difference, so lower is better, and small differences in drawing are
  // allowed.
  EXPECT_LT(symbolMismatch(*filter, QRectF(10, middle - 7, 14, 14), QStringLiteral("magnifyingglass"), glass), 0.2);
  EXPECT_FALSE(filter->clearButton()->isVisible());
  // The empty state's button is the shared toolbar action, primary.
  ASSERT_TRUE(page->newThoughtButton()->isVisible());
  EXPECT_EQ(page->newThoughtButton()->style().emphasis, ControlEmphasis::primary);
  EXPECT_EQ(page->retryButton()->style().emphasis, ControlEmphasis::secondary);

  type(QStringLiteral("harbour"));
  EXPECT_EQ(library().query(), QStringLiteral("harbour"));
  ASSERT_TRUE(filter->clearButton()->isVisible());
  // Starting 28 from the right edge and 24 wide, the button leaves 4 at the right, the same as
  // above and below it.
  EXPECT_EQ(filter->clearButton()->geometry(), QRect(filter->width() - 28, middle - 12, 24, 24));
  QTest::mouseClick(filter->clearButton(), Qt::LeftButton);
  drainEvents();
  EXPECT_EQ(library().query(), QString());
  EXPECT_EQ(filter->text(), QString());
  EXPECT_FALSE(filter->clearButton()->isVisible());
  // A mouse click on the button could have taken the focus, so the user would have to click back
  // before typing again.
  EXPECT_TRUE(filter->field()->hasFocus());

  type(QStringLiteral("x"));
  press(Qt::Key_Escape);
  EXPECT_EQ(library().query(), QString()) << "Escape clears a filter with text";
  page->categoryTabs()->option(1)->click();
  drainEvents();
  EXPECT_EQ(filter->field()->placeholderText(), QStringLiteral("Filter workspaces…"));
}

TEST_F(LibraryPageTest, BackRestoresTheListAndItsScrollWithoutAskingTheIndex) {
  std::vector<SearchMatch> rows;
  for (int i = 0; i < 60; ++i) {
    const QString title = QStringLiteral("Row %1").arg(i);
    rows.push_back(thoughtRow(addThoughtOf(title, {title}), title));
  }
  show();
  index.answer(0, rows);
  // Needs enough rows after this one to fill the view. The test reads back the id the session
  // recorded and doesn't assume it is row 40.
  page->list()->scrollTo(page->model()->index(40), QAbstractItemView::PositionAtTop);
  drainEvents();
  const std::optional<QString> scrolled = library().scrollID();
  ASSERT_TRUE(scrolled.has_value());
  // Taken while the list is scrolled and unfiltered, so restoring it has to bring back the query
  // and the position as well as the rows.
  const LibrarySnapshot saved = library().snapshot();

  type(QStringLiteral("zzz"));
  // Empties the list first, so the rows seen after the restore can't simply have stayed in the
  // model.
  index.answer(index.requests.size() - 1, {});
  // Counted after the filter's own searches, so any increase could come only from the restore.
  const std::size_t asked = index.requests.size();
  library().restore(saved);
  drainEvents();
  EXPECT_EQ(index.requests.size(), asked) << "the restored rows are current";
  EXPECT_EQ(page->model()->rows().size(), rows.size());
  EXPECT_EQ(page->filterField()->text(), QString());
  // The point is in the view's own coordinates, just inside its top left corner, so it finds
  // whichever row is at the top.
  const QModelIndex top = page->list()->indexAt(QPoint(1, 1));
  ASSERT_TRUE(top.isValid());
  EXPECT_EQ(page->model()->rows()[static_cast<std::size_t>(top.row())].id(), *scrolled);
}

TEST_F(LibraryPageTest, EachRowIsAButtonForAssistiveTechnology) {
  const ContentRef notes = addThoughtOf(QStringLiteral("Notes"), {QStringLiteral("Notes")});
  const QString plans = addWorkspace(QStringLiteral("Plans"));
  makeStore();
  store->updateInterface([&](InterfaceState& ui) { ui.pinnedWorkspaceIDs = {plans}; });
  show();
  SearchMatch thought = thoughtRow(notes, QStringLiteral("Notes"));
  // The line break is there to show that the description read out is folded into one line.
  thought.preview = QStringLiteral("first line\nsecond line");
  SearchMatch workspace;
  workspace.workspaceID = plans;
  workspace.title = QStringLiteral("Plans");
  index.answer(0, {thought, workspace});
  // Read back because the page decides the order. Below, the thought and the workspace are told
  // apart by the workspace id, not by position.
  const std::vector<SearchMatch> rows = page->model()->rows();
  ASSERT_EQ(rows.size(), 2u);

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page->list());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_GE(list->childCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const SearchMatch& match = rows[static_cast<std::size_t>(i)];
    QAccessibleInterface* row = list->child(i);
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->object());
    EXPECT_EQ(row->object()->objectName(), QStringLiteral("library-") + match.id());
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_EQ(row->text(QAccessible::Name), match.title);
    EXPECT_EQ(list->indexOfChild(row), i);
    EXPECT_EQ(row->state().selected, library().selection().id == match.id());
    // Asking twice must give the same element; a new one for each call would leave assistive
    // technology holding several for one row.
    EXPECT_EQ(list->child(i), row) << "one element per row";
    const QRect frame = row->rect();
    // The row's rectangle and the hit test both use screen coordinates, so the centre can be
    // passed straight on.
    EXPECT_EQ(list->childAt(frame.center().x(), frame.center().y()), row);
  }
  // Finds the position by subtracting addresses, so it must be given an element of rows itself. A
  // copy, such as the row the test built, isn't in that array and would give a meaningless
  // position.
  const auto rowOf = [&](const SearchMatch& match) { return list->child(static_cast<int>(&match - rows.data())); };
  const SearchMatch& listedThought = rows[0].workspaceID ? rows[1] : rows[0];
  const SearchMatch& listedWorkspace = rows[0].workspaceID ? rows[0] : rows[1];
  EXPECT_EQ(rowOf(listedThought)->text(QAccessible::Description), QStringLiteral("first line second line"));
  EXPECT_EQ(rowOf(listedWorkspace)->text(QAccessible::Description), QStringLiteral("Pinned"));

  // Pressing a row opens it, as a click does.
  QAccessibleInterface* second = list->child(1);
  ASSERT_TRUE(second->actionInterface());
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened, std::vector<QString>{rows[1].id()});
  EXPECT_TRUE(second->state().selected) << "the opened row is highlighted";

  // Stale rows are disabled and press nothing.
  {
    Archive next = store->archive();
    addThought(next.collection, QStringLiteral("Added"), clock.now());
    store->setArchive(next);
  }
  drainEvents();
  EXPECT_TRUE(second->state().disabled);
  // A disabled row offers no action, and the next call shows that asking for one regardless opens
  // nothing.
  EXPECT_TRUE(second->actionInterface()->actionNames().isEmpty());
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened.size(), 1u);

  // New rows drop the old elements: a held one is gone, the new ones name the new rows.
  const QPointer<QObject> held = second->object();
  index.answer(index.requests.size() - 1, {thought});
  EXPECT_FALSE(held) << "the element of a row no longer listed is gone";
  QAccessibleInterface* only = list->child(0);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->object()->objectName(), QStringLiteral("library-") + thought.id());
  EXPECT_FALSE(only->state().disabled);
  // Counts the elements left under the list, so one kept alive by mistake would be noticed even if
  // the list no longer returned it.
  EXPECT_EQ(page->list()->findChildren<LibraryRowElement*>().size(), 1);
}

// One row of the menu table. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct MenuCase {
  const char* name;
  bool workspace;
  bool pinned;
  bool readOnly;
  // Each item's text, with "-" for a disabled one's prefix.
  std::vector<QString> items;
};

// Adds a parameter to the page fixture, so the table's cases get the same store, index and
// teardown as the other tests.
class LibraryMenuTable : public LibraryPageTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(LibraryMenuTable, ItemsAndTheirEnabling) {
  const MenuCase& c = GetParam();
  // Both a thought and a workspace are made for every case, so the pinned id names a real one; the
  // row answered later decides which menu is asked for.
  const ContentRef thought = addThoughtOf(QStringLiteral("Notes"), {QStringLiteral("Notes")});
  const QString workspace = addWorkspace(QStringLiteral("Plans"));
  makeStore();
  if (c.pinned) store->updateInterface([&](InterfaceState& ui) { ui.pinnedWorkspaceIDs = {workspace}; });
  if (c.readOnly) store->saving().hold();
  show();
  SearchMatch row;
  if (c.workspace) {
    row.workspaceID = workspace;
    row.title = QStringLiteral("Plans");
  } else {
    row = thoughtRow(thought, QStringLiteral("Notes"));
  }
  index.answer(0, {row});
  // The test takes ownership of the menu and deletes it when the pointer goes out of scope.
  std::unique_ptr<QMenu> menu(page->menuFor(0));
  ASSERT_TRUE(menu);
  std::vector<QString> items;
  // Separators are left out and the order is kept. A disabled Rename… becomes -Rename…, so one
  // comparison covers the text, the order and the enabling.
  for (QAction* action : menu->actions())
    if (!action->isSeparator())
      items.push_back((action->isEnabled() ? QString() : QStringLiteral("-")) + action->text());
  EXPECT_EQ(items, c.items);
  if (c.readOnly) store->saving().release();
}

// In the read-only cases, exploring connections and unpinning stay enabled. Pins are kept in the
// interface state, apart from the archive that the disabled items would change.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryMenuTable,
    ::testing::Values(MenuCase{"thought",
                               false,
                               false,
                               false,
                               {"Rename…", "Explore connections", "New workspace from thought", "Move to Trash…"}},
                      MenuCase{"thoughtReadOnly",
                               false,
                               false,
                               true,
                               {"-Rename…", "Explore connections", "-New workspace from thought", "-Move to Trash…"}},
                      MenuCase{"workspace", true, false, false, {"Pin workspace", "Move workspace to Trash…"}},
                      MenuCase{"pinnedReadOnly", true, true, true, {"Unpin workspace", "-Move workspace to Trash…"}}),
    [](const ::testing::TestParamInfo<MenuCase>& test) { return std::string(test.param.name); });

TEST(LibraryRowsTest, DetailLinesAreOneLineAndWorkspacesNeedAContext) {
  SearchMatch thought;
  thought.ref = ContentRef::thought(QStringLiteral("t"));
  thought.preview = QStringLiteral("first\nsecond\r\nthird");
  // The pair \r\n must give one space, not two, so the text reads the same whichever line ending
  // it came with.
  EXPECT_EQ(libraryRowDetail(thought), QStringLiteral("first second third"));
  SearchMatch workspace;
  workspace.workspaceID = QStringLiteral("w");
  workspace.preview = QStringLiteral("a preview");
  // For a workspace the preview alone doesn't count as a detail; only the context does, as the
  // next two lines show.
  EXPECT_FALSE(libraryRowHasDetail(workspace));
  workspace.context = QStringLiteral("In Plans");
  EXPECT_TRUE(libraryRowHasDetail(workspace));
}

} // namespace
} // namespace velmora::testing

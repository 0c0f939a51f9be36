// The Trash page offscreen: its tabs and filter, what it says when nothing
// shows, which rows it lists and in what order, and its row actions
// (restore with its notice, delete for good through the confirmation), with
// every action refused while the library is read-only.
#include "tests/Velmora/shell/ShellTestSupport.h"
#include "tests/support/EventLoop.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/TrashOpening.h"
#include "Velmora/store/WorkspaceTrash.h"
#include "Velmora/store/WritingTrash.h"
#include "Velmora/trash/TrashListModel.h"
#include "Velmora/trash/TrashSession.h"
#include "Velmora/trash/views/TrashPage.h"
#include "Velmora/trash/views/TrashRowDelegate.h"

#include "Velmora/store/Preferences.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>

#include <functional>
#include <random>

#include <gmock/gmock.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using ::testing::ElementsAre;

const ContextDateStyle kUS{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("UTC")};

class ScriptedRemoval final : public RemovalAlertPresenter {
public:
  void confirm(const RemovalAlert& alert, std::function<void(bool)> answered) override {
    shown.push_back(alert);
    answered(answer);
  }
  bool answer = true;
  std::vector<RemovalAlert> shown;
};

Block block(const QString& id, BlockKind kind, const QString& text, std::int64_t indent = 0) {
  return Block::make(id, kind, text, {}, false, indent);
}

// "Team meeting" holds a to-do with a nested block and a passage; "Meeting
// notes" and "Home" are whole thoughts; "Home" holds a standalone task.
class TrashPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    Archive stored;
    Collection& c = stored.collection;
    const Timestamp now = time.clock.now();
    team = addThought(c, QStringLiteral("Team meeting"),
                      {block("TODO", BlockKind::todo, "Call the printer"),
                       block("N1", BlockKind::paragraph, "nested", 1), block("P", BlockKind::paragraph, "A passage")},
                      now);
    notes = addThought(c, QStringLiteral("Meeting notes"), {block("M", BlockKind::paragraph, "notes")}, now);
    home = addThought(c, QStringLiteral("Home"),
                      {block("H", BlockKind::paragraph, "home"), block("TASK", BlockKind::todo, "Water plants")}, now);
    // Titles chosen by hand stay shown when every block is in the Trash.
    for (const ContentRef& ref : {team, notes, home}) {
      Thought thought = *c.thoughts.find(ref.rawID);
      thought.titleIsUserChosen = true;
      c.thoughts.set(ref.rawID, thought);
    }
    Block task = *c.blocks.find("TASK");
    task.task = TaskPlanning::make(true, now);
    c.blocks.set(task.id, task);
    Workspace workspace = Workspace::make("W", "Plan", std::nullopt, {}, time.clock);
    workspace.saved = true;
    c.workspaces.set(workspace.id, workspace);
    stored.session = AppSession{team, std::nullopt, false};
    {
      LibraryDisk writer;
      ASSERT_TRUE(writer.write(stored, folder.filePath("collection.sqlite")).has_value());
    }
    store = AppStore::create(StoreEnvironment{disk, preferences, time.clock, time.delays, neighbours},
                             LibraryOpening::read(folder.path(), disk, time.clock));
  }

  void TearDown() override {
    page.reset();
    store.reset();
  }

  // The page shown, its first rows still on the worker.
  TrashPage& showPage() {
    page = std::make_unique<TrashPage>(*store, presenter, Appearance::light, kUS);
    page->resize(1000, 700);
    page->show();
    return *page;
  }

  // The page shown with its first rows.
  TrashPage& makePage() {
    showPage();
    settle();
    return *page;
  }

  std::vector<QString> rows() const {
    std::vector<QString> ids;
    for (const TrashItem& item : page->model()->items()) ids.push_back(item.id);
    return ids;
  }

  QPoint actionPoint(int row, bool restore) const {
    const QModelIndex index = page->model()->index(row);
    const TrashRowDelegate::Parts parts = page->rowDelegate()->parts(page->list()->visualRect(index), index);
    return (restore ? parts.restore : parts.more).center();
  }

  int rowOf(const QString& id) const {
    const std::vector<QString> ids = rows();
    return int(std::ranges::find(ids, id) - ids.begin());
  }

  // Delivers what the store and the view posted (the page is made and kept
  // current on the event loop's next turns, never after a delay) and the
  // rows a change had gathered on the worker.
  // `shown` names the page of a root view (made on the loop's turns too).
  void settle(const std::function<TrashPage*()>& shown = {}) {
    const auto current = [&] { return shown ? shown() : page.get(); };
    testing::deliverQueued();
    ASSERT_TRUE(testing::spinUntil([&] { return !current() || !current()->session().gathering(); }, 60000))
        << "the Trash's worker never answered";
    testing::deliverQueued();
  }

  void trashAll() {
    trashWriting(*store, ContentRef::block("TODO"));
    time.clock.advance(1);
    trashWriting(*store, ContentRef::block("P"));
    time.clock.advance(1);
    trashWriting(*store, ContentRef::block("TASK"));
    time.clock.advance(1);
    trashWriting(*store, notes);
    time.clock.advance(1);
    trashWriting(*store, ContentRef::block("H"));
    trashWriting(*store, home);
    time.clock.advance(1);
    trashWorkspace(*store, QStringLiteral("W"));
  }

  QTemporaryDir folder;
  Preferences preferences{folder.filePath("preferences.ini")};
  testing::ManualTime time;
  LibraryDisk disk;
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<AppStore> store;
  ScriptedRemoval presenter;
  std::unique_ptr<TrashPage> page;
  ContentRef team, notes, home;
};

TEST_F(TrashPageTest, EmptyStatesSayWhyNothingShowsAndOfferTheWayBack) {
  makePage();
  PageTabs* tabs = page->tabs();
  ASSERT_EQ(tabs->count(), 4);
  std::vector<QString> titles;
  for (int i = 0; i < tabs->count(); ++i) titles.push_back(tabs->option(i)->text());
  EXPECT_THAT(titles, ElementsAre("All", "Writing", "Tasks", "Workspaces"));
  EXPECT_EQ(tabs->accessibleName(), QStringLiteral("Trash category"));
  EXPECT_EQ(page->filterField()->field()->placeholderText(), QStringLiteral("Filter Trash…"));
  EXPECT_EQ(page->filterField()->field()->accessibleName(), QStringLiteral("Filter Trash"));

  const auto shows = [&](const char* heading, bool showAll) {
    EXPECT_FALSE(page->showsList());
    EXPECT_EQ(page->emptyHeading()->text(), QString::fromUtf8(heading));
    EXPECT_EQ(page->showAllButton()->isVisible(), showAll);
    EXPECT_EQ(page->emptySentence()->isVisible(), !showAll);
  };
  shows("Nothing in Trash", false);
  EXPECT_EQ(page->emptySentence()->text(), QStringLiteral("Removed writing and workspaces can be restored here."));

  testing::click(tabs->option(2), QPoint(5, 5));
  EXPECT_EQ(page->session().category(), TrashCategory::tasks);
  shows("Nothing here", true);
  page->filterField()->field()->setText(QStringLiteral("   "));
  shows("No matching items", true);
  testing::click(page->showAllButton(), QPoint(5, 5));
  EXPECT_EQ(tabs->selection(), 0);
  EXPECT_TRUE(page->filterField()->text().isEmpty());
  shows("Nothing in Trash", false);

  trashWriting(*store, ContentRef::block("P"));
  settle();
  EXPECT_TRUE(page->showsList());
  page->filterField()->field()->setText(QStringLiteral("zzz"));
  shows("No matching items", true);
  page->filterField()->field()->setText(QStringLiteral("  "));
  EXPECT_TRUE(page->showsList()) << "blank text filters nothing";
}

TEST_F(TrashPageTest, RowsStandForWhatWasRemovedNewestFirst) {
  trashAll();
  makePage();
  // The nested block goes with its to-do, Home's passage with Home, while
  // Home's standalone task keeps its row.
  EXPECT_THAT(rows(), ElementsAre("workspace:W", "thought:" + home.rawID, "thought:" + notes.rawID, "block:TASK",
                                  "block:P", "block:TODO"));
  const QModelIndex todo = page->model()->index(rowOf("block:TODO"));
  EXPECT_EQ(todo.data(TrashListModel::DetailRole).toString(), QStringLiteral("In “Team meeting” · 1 nested block"));
  EXPECT_EQ(todo.data(TrashListModel::RestoreLabelRole).toString(), QStringLiteral("Restore Call the printer"));
  EXPECT_EQ(todo.data(TrashListModel::MoreActionsLabelRole).toString(),
            QStringLiteral("More actions for Call the printer"));
  EXPECT_EQ(todo.data(Qt::ToolTipRole).toString(), QStringLiteral("Call the printer"));

  testing::click(page->tabs()->option(2), QPoint(5, 5));
  EXPECT_THAT(rows(), ElementsAre("block:TASK", "block:TODO"));
  testing::click(page->tabs()->option(0), QPoint(5, 5));
  page->filterField()->field()->setText(QStringLiteral("meeting"));
  EXPECT_THAT(rows(), ElementsAre("thought:" + notes.rawID, "block:P", "block:TODO"));
}

TEST_F(TrashPageTest, RowsTrashedAtOneInstantComeInIdOrder) {
  trashWriting(*store, ContentRef::block("P"));
  trashWriting(*store, notes);
  trashWorkspace(*store, QStringLiteral("W"));
  makePage();
  EXPECT_THAT(rows(), ElementsAre("block:P", "thought:" + notes.rawID, "workspace:W"));
}

TEST_F(TrashPageTest, RestoringAPassageTellsSoAndTheRowGoes) {
  trashAll();
  makePage();
  settle();
  const int before = int(rows().size());
  testing::click(page->list()->viewport(), actionPoint(rowOf("block:P"), true));
  EXPECT_EQ(store->interface().notice, QStringLiteral("Restored to your library."));
  settle();
  EXPECT_EQ(int(rows().size()), before - 1);
  EXPECT_EQ(rowOf("block:P"), int(rows().size()));

  // A workspace uses its own operation and notice.
  testing::click(page->list()->viewport(), actionPoint(rowOf("workspace:W"), true));
  EXPECT_EQ(store->interface().notice, kWorkspaceRestoredText);
  settle();
  EXPECT_EQ(int(rows().size()), before - 2);
}

TEST_F(TrashPageTest, DeletingForGoodAsksThroughTheMenuFirst) {
  trashAll();
  makePage();
  QMenu* menu = page->moreActionsMenu("thought:" + notes.rawID);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Delete permanently…"));

  presenter.answer = false;
  menu->actions().front()->trigger();
  ASSERT_TRUE(testing::spinUntil([&] { return !presenter.shown.empty(); }, 2000));
  EXPECT_EQ(presenter.shown.back().message, QStringLiteral("Delete permanently?"));
  EXPECT_TRUE(store->archive().collection.thoughts.contains(notes.rawID));

  presenter.answer = true;
  page->moreActionsMenu("thought:" + notes.rawID)->actions().front()->trigger();
  ASSERT_TRUE(testing::spinUntil([&] { return presenter.shown.size() == 2; }, 2000));
  EXPECT_FALSE(store->archive().collection.thoughts.contains(notes.rawID));
  settle();
  EXPECT_EQ(rowOf("thought:" + notes.rawID), int(rows().size()));

  // Clicking a row's "More actions" opens its menu (the page within the
  // screen, so the menu is placed by the page, not held in by the screen).
  page->resize(760, 560);
  settle();
  bool asked = false;
  QObject::connect(page->rowDelegate(), &TrashRowDelegate::moreActionsRequested, page.get(),
                   [&](const QString& id) { asked = id == "block:TODO"; });
  testing::click(page->list()->viewport(), actionPoint(rowOf("block:TODO"), false));
  EXPECT_TRUE(asked);
  // The menu hangs from the button at the row's trailing end: its trailing
  // edge meets the button's, and all of it is inside the window.
  auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(shown);
  const QRect window(page->window()->mapToGlobal(QPoint(0, 0)), page->window()->size());
  EXPECT_TRUE(window.contains(shown->geometry())) << "the menu stays inside the window";
  const QPoint button = page->list()->viewport()->mapToGlobal(actionPoint(rowOf("block:TODO"), false));
  EXPECT_GT(shown->geometry().right(), button.x()) << "the menu reaches the button's trailing edge";
  EXPECT_LT(shown->geometry().left(), button.x()) << "and opens towards the window's inside";
  shown->close();
}

// While the page is shown a change is gathered on the worker; a gathering
// answering for a library that moved on meanwhile must be dropped and asked
// again, so after the answers the rows are always those gathered at once.
TEST_F(TrashPageTest, RowsGatheredOnTheWorkerAreThoseOfTheLibraryAsItIsNow) {
  makePage();
  settle();
  std::mt19937 random(20261215);
  const std::vector<ContentRef> writing = {team,
                                           notes,
                                           home,
                                           ContentRef::block("TODO"),
                                           ContentRef::block("N1"),
                                           ContentRef::block("P"),
                                           ContentRef::block("M"),
                                           ContentRef::block("H"),
                                           ContentRef::block("TASK")};
  const std::vector<QString> titles = {QStringLiteral("Team meeting"), QStringLiteral("Home"),
                                       QStringLiteral("Meeting notes")};
  const auto pick = [&](std::size_t count) { return std::size_t(random() % count); };
  const auto change = [&] {
    time.clock.advance(1);
    switch (pick(5)) {
    case 0:
    case 1: trashWriting(*store, writing[pick(writing.size())]); break;
    case 2: restoreWriting(*store, writing[pick(writing.size())]); break;
    case 3:
      if (pick(2) == 0)
        trashWorkspace(*store, QStringLiteral("W"));
      else
        restoreWorkspace(*store, QStringLiteral("W"));
      break;
    default: {
      // Same titles make context labels come and go.
      Archive next = store->archive();
      const QString id = writing[pick(3)].rawID;
      Thought renamed = *next.collection.thoughts.find(id);
      renamed.title = titles[pick(titles.size())];
      next.collection.thoughts.set(id, std::move(renamed));
      store->setArchive(std::move(next));
      break;
    }
    }
  };
  // The store publishes a round's changes on the next turn; the session asks
  // the worker then. A change made right after (here, beside that
  // publication) overtakes the gathering under way.
  int publishedWhileGathering = 0;
  bool changeAgain = false;
  QObject::connect(store.get(), &AppStore::libraryChanged, page.get(), [&](const LibraryChanges& changes) {
    if (!changes.collection) return;
    if (page->session().gathering()) ++publishedWhileGathering;
    if (std::exchange(changeAgain, false)) change();
  });
  for (int round = 0; round < 60; ++round) {
    for (std::size_t changes = 1 + pick(2); changes > 0; --changes) change();
    changeAgain = pick(2) == 0;
    settle();
    ASSERT_FALSE(page->session().gathering());
    ASSERT_EQ(page->model()->items(), gatherTrashItems(store->archive().collection, kUS)) << "round " << round;
  }
  EXPECT_GT(publishedWhileGathering, 30) << "the rows were gathered at once, not on the worker";
}

// Opening the page gathers on the worker too: the page shows at once with a
// blank body (never "Nothing in Trash" before rows, nor rows before "Nothing
// in Trash"), and the first thing it shows is what the library holds when the
// answer comes. Here the library changes while the first gathering is under
// way, so its answer is for a library that moved on: it must be dropped.
TEST_F(TrashPageTest, TheFirstRowsComeFromTheWorkerAndAnOlderAnswerIsDropped) {
  struct Case {
    const char* name;
    std::function<void()> before, meanwhile;
    const char* shows;
  };
  const std::vector<Case> cases = {
      {"a passage trashed meanwhile", [] {}, [&] { trashWriting(*store, ContentRef::block("P")); }, "rows block:P"},
      {"the only row restored meanwhile", [&] { trashWriting(*store, ContentRef::block("P")); },
       [&] { restoreWriting(*store, ContentRef::block("P")); }, "Nothing in Trash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    showPage();
    EXPECT_TRUE(page->awaitsRows());
    EXPECT_FALSE(page->emptyHeading()->isVisible());
    EXPECT_TRUE(page->session().gathering()) << "the first rows are gathered at once";
    std::vector<std::string> seen;
    QObject::connect(&page->session(), &TrashSession::changed, page.get(), [&] {
      if (page->awaitsRows())
        seen.emplace_back("blank");
      else if (page->showsList()) {
        const std::vector<QString> ids = rows();
        seen.push_back("rows " + QStringList(ids.begin(), ids.end()).join(' ').toStdString());
      } else
        seen.push_back(page->emptyHeading()->text().toStdString());
    });
    c.meanwhile();
    settle();
    EXPECT_THAT(seen, ElementsAre(c.shows));
    EXPECT_EQ(page->session().gatherings(), 1) << "the older answer was taken";
    EXPECT_EQ(page->model()->items(), gatherTrashItems(store->archive().collection, kUS));
    page.reset();
  }
}

// A large Trash shows its first screen of rows before the rest are made. The
// rest are added below them (the list is never reset, so where it stands is
// kept), and no empty state shows before the whole list is there: a filter
// matching none of the first rows may match later ones. A change made once
// the first rows showed leaves the rest of that gathering unshown, and the
// library as it is then is gathered whole.
TEST_F(TrashPageTest, AFirstScreenOfRowsComesFirstAndTheRestIsAddedBelowIt) {
  {
    Archive next = store->archive();
    const Timestamp now = time.clock.now();
    for (int i = 0; i < 100; ++i) {
      const ContentRef added =
          addThought(next.collection, QStringLiteral("Old plan %1").arg(i),
                     {block(QStringLiteral("OLD%1").arg(i), BlockKind::paragraph, QStringLiteral("old"))}, now);
      Thought trashed = *next.collection.thoughts.find(added.rawID);
      trashed.trashed = now.adding(i);
      next.collection.thoughts.set(added.rawID, std::move(trashed));
    }
    // The last row, made only with the rest, is the one the filter finds.
    Thought oldest = *next.collection.thoughts.find(team.rawID);
    oldest.trashed = now.adding(-1);
    next.collection.thoughts.set(team.rawID, std::move(oldest));
    store->setArchive(std::move(next));
    settle();
  }
  struct Seen {
    std::size_t rows;
    bool complete;
    bool emptyStateShown;
    bool operator==(const Seen&) const = default;
  };
  struct Case {
    const char* name;
    QString filter;
    bool changeAfterFirstRows;
  };
  for (const Case& c : {Case{"unfiltered", QString(), false}, Case{"filtered", QStringLiteral("team"), false},
                        Case{"changed meanwhile", QString(), true}}) {
    SCOPED_TRACE(c.name);
    showPage();
    page->session().setQuery(c.filter);
    int resets = 0;
    QObject::connect(page->model(), &QAbstractItemModel::modelReset, page.get(), [&] { ++resets; });
    std::vector<Seen> seen;
    QObject::connect(&page->session(), &TrashSession::changed, page.get(), [&] {
      seen.push_back(
          {page->model()->items().size(), page->session().complete(), !page->awaitsRows() && !page->showsList()});
      if (c.changeAfterFirstRows && seen.size() == 1) trashWorkspace(*store, QStringLiteral("W"));
    });
    settle();
    const std::vector<TrashItem> whole = gatherTrashItems(store->archive().collection, kUS);
    const std::vector<TrashItem> shown = filterTrashItems(whole, TrashCategory::all, c.filter, kUS.locale);
    ASSERT_GT(whole.size(), 100u);
    ASSERT_FALSE(seen.empty());
    const std::size_t first = c.filter.isEmpty() ? 40 : 0;
    EXPECT_EQ(seen.front(), (Seen{first, false, false})) << "the first screen of rows, no empty state";
    EXPECT_EQ(seen.back(), (Seen{shown.size(), true, false}));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(page->model()->items(), shown);
    if (!c.changeAfterFirstRows) {
      EXPECT_EQ(resets, 0) << "the rest were not added below the first rows";
    }
    EXPECT_EQ(page->session().gatherings(), 1) << "the rest of an older gathering was taken";
    page.reset();
  }
}

TEST_F(TrashPageTest, AReadOnlyLibraryShowsItsRowsButActsOnNone) {
  trashAll();
  makePage();
  store->saving().hold();
  const std::size_t count = rows().size();
  testing::click(page->list()->viewport(), actionPoint(rowOf("block:P"), true));
  page->session().remove("thought:" + notes.rawID);
  EXPECT_EQ(rows().size(), count);
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_FALSE(store->interface().notice == QStringLiteral("Restored to your library."));
  store->saving().release();
}

TEST_F(TrashPageTest, TheRootViewShowsThePageWhenTheTrashIsOpened) {
  RootView view(*store, AppearanceSettings{});
  view.resize(1120, 800);
  view.show();
  NavigationHistory navigation;
  trashWriting(*store, ContentRef::block("P"));
  openTrash(*store, navigation);
  const auto shown = [&] { return view.trashPage(); };
  settle(shown);
  EXPECT_EQ(view.currentPage(), RootPage::trash);
  ASSERT_TRUE(view.trashPage());
  EXPECT_TRUE(view.trashPage()->isVisible());
  EXPECT_TRUE(view.trashPage()->showsList());
  // Only rows gathered while shown: a change elsewhere after it is hidden waits.
  store->updateInterface([](InterfaceState& ui) { ui.showTrash = false; });
  settle(shown);
  const int gathered = view.trashPage()->session().gatherings();
  trashWriting(*store, ContentRef::block("H"));
  settle(shown);
  EXPECT_EQ(view.trashPage()->session().gatherings(), gathered);
}

// The root view's first window holds no Trash page: it is made, and the
// trashed items gathered once, when the Trash is first opened.
TEST_F(TrashPageTest, TheRootViewMakesThePageWhenTheTrashIsFirstOpened) {
  trashWriting(*store, ContentRef::block("P"));
  RootView view(*store, AppearanceSettings{});
  view.resize(1120, 800);
  view.show();
  settle();
  EXPECT_EQ(view.trashPage(), nullptr);
  NavigationHistory navigation;
  openTrash(*store, navigation);
  settle([&] { return view.trashPage(); });
  ASSERT_TRUE(view.trashPage());
  EXPECT_TRUE(view.trashPage()->isVisible());
  EXPECT_TRUE(view.trashPage()->showsList());
  EXPECT_EQ(view.trashPage()->session().gatherings(), 1);
}

} // namespace
} // namespace velmora

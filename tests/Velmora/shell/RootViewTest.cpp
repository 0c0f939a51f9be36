/*
 * Drives the window's root view over a real store and checks what it shows, from pages and titles
 * to notices, the sidebar, the search palette and the storage banner. A test changes the store's
 * interface state or its archive, delivers the queued work, and then reads the widgets or the
 * pixels they draw. Where something must hold at once, as when the palette closes, the test looks
 * before delivering anything. Store and view are made together and replaced together, so a widget
 * pointer taken from one view is of no use after the next is made. The last tests need no store:
 * they cover the placeholder shown while opening and the window size kept between runs.
 */
#include "ShellTestSupport.h"
#include "tests/support/DrawnText.h"
#include "tests/support/HeldLeaveQuestion.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/library/views/SearchLayer.h"
#include "Velmora/library/views/SidebarContent.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/MainWindow.h"
#include "Velmora/shell/NoticeActions.h"
#include "Velmora/shell/NoticeBanner.h"
#include "Velmora/shell/OpeningPlaceholder.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/StorageRecoveryBanner.h"
#include "Velmora/shell/WindowToolbar.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/StoreNeighbours.h"

#include "core/foundation/Identifiers.h"
#include "core/history/EntryComputation.h"
#include "core/model/ContentReplacement.h"
#include "core/model/ReadableText.h"
#include "core/storage/LibraryDisk.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/store/Preferences.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

// A store over a library in a temporary folder, with its own preferences.
class RootViewTest : public ::testing::Test {
protected:
  // The application has to exist before any widget is made. The preferences live in the temporary
  // folder, so a run neither reads nor changes the user's own.
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(folder.isValid());
    preferences = std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.ini")));
  }

  // Makes the store and the view over it. Without an opening, the library is read from the
  // temporary folder: a new one, unless the test has written a file there first. A second call
  // replaces both objects, so the reference returned earlier, and handlers set on the earlier
  // view, no longer count.
  AppStore& makeStore(std::optional<LibraryOpening> opening = std::nullopt, AppearanceSettings appearance = {}) {
    if (!opening) opening = LibraryOpening::read(folder.filePath(QStringLiteral("library")), disk, clock);
    store = AppStore::create(StoreEnvironment{disk, *preferences, clock, delays, neighbours}, std::move(*opening));
    view = std::make_unique<RootView>(*store, appearance);
    view->resize(1120, 800);
    return *store;
  }

  // An opened library with nothing focused: the empty state.
  static LibraryOpening emptyLibrary(std::optional<QString> error = std::nullopt) {
    // The library is marked as having existed, since a new one would start with a first thought in
    // focus and never show the empty state. An error given here makes the store read-only.
    LibraryOpening opening;
    opening.file = QStringLiteral("/nonexistent/collection.sqlite");
    opening.existed = true;
    opening.error = std::move(error);
    return opening;
  }

  // Runs what is queued, so that a view which follows a store change later in the event loop has
  // caught up before the test reads it.
  void settle() { testing::deliverQueued(); }

  // The search palette shown over an empty library in a 1000 × 800 light
  // window; its frame.
  QWidget* showPaletteInALightWindow() {
    // The last appearance setting is on, so the palette can be examined without a fade under way;
    // the test of the fading layer turns it off.
    AppStore& s = makeStore(std::nullopt, AppearanceSettings{Appearance::light, false, true});
    view->resize(1000, 800);
    view->show();
    s.updateInterface([&](InterfaceState& ui) { ui.showSearch = true; });
    settle();
    return view->searchLayer()->palette();
  }

  // The order matters at the end of a test, when members are destroyed from the last to the first:
  // the view goes before the store it shows, the store before the disk, clock, delays and
  // neighbours it was given, and the folder last.
  QTemporaryDir folder;
  std::unique_ptr<Preferences> preferences;
  LibraryDisk disk;
  SystemClock clock;
  ManualDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<RootView> view;
};

TEST_F(RootViewTest, FollowsTheStoreFlagsAtEveryChange) {
  AppStore& s = makeStore();
  // A new library focuses its first thought.
  EXPECT_EQ(view->currentPage(), RootPage::focusedThought);
  // The thought's own name is a separate control, so the page title stays empty while the writing
  // shows.
  EXPECT_EQ(view->toolbar()->pageTitle()->fullText(), QString());

  s.updateInterface([&](InterfaceState& ui) { ui.showTrash = true; });
  settle();
  EXPECT_EQ(view->currentPage(), RootPage::trash);
  // The Trash flag is still set, so page and title each have to choose between two: the page goes
  // to Tasks while the title stays with Trash.
  s.updateInterface([&](InterfaceState& ui) { ui.browsingTasks = true; });
  settle();
  EXPECT_EQ(view->currentPage(), RootPage::tasks);
  EXPECT_EQ(view->toolbar()->pageTitle()->fullText(), QStringLiteral("Trash")) << "the toolbar's own order";
  // With all three flags set, Settings wins for both the page and the title.
  s.updateInterface([&](InterfaceState& ui) { ui.showSettings = true; });
  settle();
  EXPECT_EQ(view->currentPage(), RootPage::settings);
  EXPECT_EQ(view->toolbar()->pageTitle()->fullText(), QStringLiteral("Settings"));
  EXPECT_EQ(view->toolbar()->pageTitle()->objectName(), QStringLiteral("window-page-title"));

  // The tasks flag has been on all along, so once the two above it are cleared the title falls
  // through to Tasks.
  s.updateInterface([&](InterfaceState& ui) { ui.showSettings = false; });
  s.updateInterface([&](InterfaceState& ui) { ui.showTrash = false; });
  settle();
  EXPECT_EQ(view->toolbar()->pageTitle()->fullText(), QStringLiteral("Tasks"));
  // The window is never shown in this test, so plain visibility would be false for everything in
  // it. The question asked is whether the button would show if the window did.
  EXPECT_TRUE(view->toolbar()->newTaskButton()->isVisibleTo(view.get()));
}

// The page's title as the window draws it: shown, laid out and resized,
// each page's title is painted in the toolbar, and none is left behind on
// the writing.
TEST_F(RootViewTest, TheToolbarDrawsEachPagesTitleThroughShowsAndResizes) {
  AppStore& s = makeStore();
  view->show();
  settle();
  // Reads the texts that are really painted, not the one the label stores. Comparing the whole
  // list with a single title catches both a missing title and a second one drawn over it.
  const auto drawnTitle = [&] {
    QStringList texts;
    for (const testing::DrawnText& text : testing::drawnTexts(*view->toolbar()->pageTitle())) texts << text.text;
    return texts;
  };
  // Each page is opened by setting one field of the interface state, the title beside it being
  // what the toolbar must then draw.
  const struct {
    const char* title;
    std::function<void(InterfaceState&)> open;
  } pages[] = {
      {"Settings", [](InterfaceState& ui) { ui.showSettings = true; }},
      {"Library", [](InterfaceState& ui) { ui.browserDestination = BrowserDestination::library; }},
      {"Tasks", [](InterfaceState& ui) { ui.browsingTasks = true; }},
      {"History", [](InterfaceState& ui) { ui.browserDestination = BrowserDestination::history; }},
      {"Trash", [](InterfaceState& ui) { ui.showTrash = true; }},
  };
  // Starts at the width the view was made with, so the first step is already a real resize: 1160
  // for the first page, up to 1320 for the fifth.
  int width = 1120;
  for (const auto& page : pages) {
    SCOPED_TRACE(page.title);
    // The page before is cleared in the same update that opens the next one. Settings left on
    // would go on covering Tasks and Trash.
    s.updateInterface([&](InterfaceState& ui) {
      ui.uncoverContent();
      page.open(ui);
    });
    settle();
    ASSERT_TRUE(view->toolbar()->pageTitle()->isVisible());
    EXPECT_EQ(drawnTitle(), QStringList{QString::fromUtf8(page.title)}) << "once shown";
    width += 40;
    view->resize(width, 800);
    settle();
    EXPECT_EQ(drawnTitle(), QStringList{QString::fromUtf8(page.title)}) << "once the window is resized";
  }
  s.updateInterface([](InterfaceState& ui) { ui.uncoverContent(); });
  settle();
  EXPECT_FALSE(view->toolbar()->pageTitle()->isVisible()) << "the writing has no page title";
}

// A thought's title in the toolbar names it as its sidebar row does: its
// title once it has one that shows, else the start of its writing (a new
// thought is not titled until its name is suggested), else "Untitled
// thought"; typing into an untitled thought renames the button as it goes.
TEST_F(RootViewTest, TheToolbarNamesAThoughtAsItsSidebarRowDoes) {
  LibraryOpening opening = emptyLibrary();
  // Refers into the opening, and is used just while the cases are built. Once the opening has been
  // moved into the store, the test works on copies of the store's archive; the cases keep
  // references by id, which stay good.
  Collection& library = opening.archive.collection;
  // Adds a thought with one paragraph and sets where its title came from: no value for one not
  // titled yet, false for an automatic title, true for one the user chose. The stored thought is
  // copied, changed and set again under its id.
  const auto thought = [&](const QString& title, std::optional<bool> chosen, const QString& text) {
    const ContentRef ref =
        addThought(library, title, {Block::make(newIdentifier(), BlockKind::paragraph, text)}, clock.now());
    Thought titled = *library.thoughts.find(ref.rawID);
    titled.titleIsUserChosen = chosen;
    library.thoughts.set(titled.id, titled);
    return ref;
  };
  // Two things are easy to miss among the cases. The double space and the line break in the first
  // one's writing come out as single spaces. An automatic title doesn't count once the writing is
  // empty, so "Old name" gives way to "Untitled thought", while the chosen "Plans" stays.
  const struct {
    const char* name;
    ContentRef ref;
    QString shown;
  } cases[] = {
      {"not yet titled", thought({}, std::nullopt, QStringLiteral("Groceries  for\nthe weekend")),
       QStringLiteral("Groceries for the weekend")},
      {"titled automatically", thought(QStringLiteral("Weekend shop"), false, QStringLiteral("Eggs")),
       QStringLiteral("Weekend shop")},
      {"an automatic title over no writing", thought(QStringLiteral("Old name"), false, QString()),
       QStringLiteral("Untitled thought")},
      {"a chosen title over no writing", thought(QStringLiteral("Plans"), true, QString()), QStringLiteral("Plans")},
      {"nothing written", thought({}, std::nullopt, QString()), QStringLiteral("Untitled thought")},
  };
  opening.archive.session.focused = cases[0].ref;
  AppStore& s = makeStore(std::move(opening));
  view->show();
  settle();
  ControlButton* button = view->toolbar()->thoughtTitleButton();
  const auto drawnTitle = [&] {
    QStringList texts;
    for (const testing::DrawnText& text : testing::drawnTexts(*button)) texts << text.text;
    return texts;
  };
  // Works the rows out anew from the store at each call, so the answer can't be left over from the
  // case before. A thought without a row gives a text that no case expects.
  const auto sidebarTitle = [&](const QString& id) {
    for (const SidebarSectionContent& section : SidebarContent().sections(s))
      for (const SidebarItem& item : section.items)
        if (item.id == id) return item.title;
    return QStringLiteral("(no row)");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.updateInterface([](InterfaceState& ui) { ui.uncoverContent(); });
    // The archive isn't changed in place: a copy is edited and handed back whole, which is what
    // the view follows.
    Archive next = s.archive();
    next.session.focused = c.ref;
    s.setArchive(std::move(next));
    settle();
    // Only a button that shows has anything painted to compare, so a hidden one ends the test
    // here.
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(drawnTitle(), QStringList{c.shown});
    EXPECT_EQ(sidebarTitle(c.ref.rawID), c.shown);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Rename thought: ") + c.shown);
    EXPECT_EQ(button->toolTip(), plainToolTip(c.shown + QStringLiteral(" · Rename thought")));
  }

  // Writing stored into an untitled thought names it at once.
  const ContentRef untitled = cases[4].ref;
  Archive next = s.archive();
  next.session.focused = untitled;
  // Passed as a copy, because the same archive is edited again below; the second time it can be
  // moved.
  s.setArchive(next);
  settle();
  // The thought was made with a single empty paragraph, so there is a first block to find. Filling
  // it changes the writing alone and leaves the thought without a title.
  Block written = *next.collection.blocks.find(next.collection.thoughts.find(untitled.rawID)->blocks.front());
  written.text = QStringLiteral("Call the plumber");
  next.collection.blocks.set(written.id, written);
  s.setArchive(std::move(next));
  settle();
  EXPECT_EQ(drawnTitle(), QStringList{QStringLiteral("Call the plumber")});
  EXPECT_EQ(sidebarTitle(untitled.rawID), QStringLiteral("Call the plumber"));
}

// A thought too long to show whole tells so as its editor is made; the
// window then refreshes, and must still hold one page of it, also once
// another thought is opened.
TEST_F(RootViewTest, AThoughtShownInPartHasOnePageAndLeavesNoneBehind) {
  LibraryOpening opening = emptyLibrary();
  // One paragraph of 3,000,000 characters is more than the editor shows whole. The notice asserted
  // below proves it, so the count of pages can't pass on a thought that was shown in full.
  const ContentRef longThought =
      addThought(opening.archive.collection, QStringLiteral("Long"),
                 {Block::make(QStringLiteral("L"), BlockKind::paragraph, QString(3'000'000, u'q'))}, clock.now());
  const ContentRef shortThought =
      addThought(opening.archive.collection, QStringLiteral("Short"),
                 {Block::make(QStringLiteral("S"), BlockKind::paragraph, QStringLiteral("short"))}, clock.now());
  opening.archive.session.focused = longThought;
  AppStore& s = makeStore(std::move(opening));
  settle();
  ASSERT_TRUE(s.interface().notice.has_value()) << "the window says the thought shows in part";
  // Counted among the view's children, since a page left behind by a refresh during the making of
  // another would not be reachable through the view's own accessor.
  EXPECT_EQ(view->findChildren<FocusedThought*>().size(), 1);

  NavigationHistory navigation;
  // The question about leaving finds the store when it is asked, not when it is set up.
  testing::HeldLeaveQuestion question;
  OpeningContext context{navigation, question.check([this] { return store.get(); })};
  // Goes through the opening itself and not just a changed focus in the archive, so the swap of
  // pages runs as it does when a user opens a thought.
  open(s, context, shortThought, {});
  settle();
  EXPECT_EQ(view->findChildren<FocusedThought*>().size(), 1);
  // One page alone doesn't tell which thought it holds: the old one might have stayed and the new
  // one never been made.
  ASSERT_NE(view->focusedThought(), nullptr);
  EXPECT_EQ(view->focusedThought()->editor()->ref(), shortThought);
}

TEST_F(RootViewTest, SidebarButtonTogglesTheSidebarAndSaysSo) {
  AppStore& s = makeStore();
  // The click below toggles, so the texts expected after it hold only if the sidebar starts out
  // shown.
  ASSERT_TRUE(s.interface().showLibrary);
  EditorControlButton* button = view->toolbar()->sidebarButton();
  // The title-bar row's small control, at the row's start whatever the
  // sidebar does, its symbol 15 points.
  EXPECT_EQ(button->size(), QSize(32, 26));
  EXPECT_EQ(button->iconSize(), QSize(15, 15));
  EXPECT_EQ(button->parentWidget(), view->mainRow());
  EXPECT_EQ(button->toolTip(), QStringLiteral("Hide sidebar · Ctrl+Alt+B"));
  EXPECT_EQ(view->sidebarSlot()->width(), RootView::kSidebarWidth);
  button->click();
  settle();
  EXPECT_FALSE(s.interface().showLibrary);
  // A maximum width of 0 leaves the slot no room in the layout, whatever width its content keeps.
  EXPECT_EQ(view->sidebarSlot()->maximumWidth(), 0);
  EXPECT_EQ(button->toolTip(), QStringLiteral("Show sidebar · Ctrl+Alt+B"));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Show sidebar"));
  // A change made elsewhere (the menu, the keyboard) is followed too.
  s.updateInterface([&](InterfaceState& ui) { ui.showLibrary = true; });
  settle();
  EXPECT_EQ(button->toolTip(), QStringLiteral("Hide sidebar · Ctrl+Alt+B"));
}

TEST_F(RootViewTest, EmptyStateInvitesWritingUnlessReadOnly) {
  makeStore(emptyLibrary());
  EXPECT_EQ(view->currentPage(), RootPage::empty);
  EXPECT_TRUE(view->startWritingButton()->isEnabled());
  EXPECT_EQ(view->startWritingButton()->style().emphasis, ControlEmphasis::primary);
  EXPECT_EQ(view->startWritingButton()->height(), 32);
  int started = 0;
  view->setStartWriting([&] { ++started; });
  view->startWritingButton()->click();
  EXPECT_EQ(started, 1);

  // This makes a new view, without the handler set above, so the checks from here on concern the
  // new view's button.
  makeStore(emptyLibrary(QStringLiteral("The library could not be read.")));
  ASSERT_TRUE(store->readOnly());
  EXPECT_FALSE(view->startWritingButton()->isEnabled());
}

// A read-only library with no thoughts (one that couldn't be read among
// them) still shows the invitation, with "Start writing" disabled; the
// recovery banner above it says what happened.
TEST_F(RootViewTest, AReadOnlyLibraryWithoutThoughtsInvitesButCannotStart) {
  // Collects the labels that would show if the window did, the banner's among them. The view is
  // looked up at each call, so the same helper serves after the view has been replaced.
  const auto visibleTexts = [&] {
    QStringList texts;
    for (QLabel* label : view->findChildren<QLabel*>())
      if (label->isVisibleTo(view.get())) texts << label->text();
    return texts;
  };
  makeStore(emptyLibrary(QStringLiteral("The library file couldn\u2019t be read.")));
  EXPECT_EQ(view->currentPage(), RootPage::empty);
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Room for a thought.")));
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Write now. Find the connections later.")));
  EXPECT_TRUE(view->startWritingButton()->isVisibleTo(view.get()));
  EXPECT_FALSE(view->startWritingButton()->isEnabled());
  // The recovery banner tells it; the sentence itself waits in its details.
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Library couldn\u2019t open")));
  int started = 0;
  // A handler is attached so that the zero below means the click was refused, and not merely that
  // nobody was listening.
  view->setStartWriting([&] { ++started; });
  view->startWritingButton()->click();
  EXPECT_EQ(started, 0);

  makeStore(emptyLibrary());
  EXPECT_TRUE(visibleTexts().contains(QStringLiteral("Room for a thought.")));
  EXPECT_TRUE(view->startWritingButton()->isEnabled());
}

TEST_F(RootViewTest, NoticeShowsUntilDismissedAndWaitsBehindSearch) {
  AppStore& s = makeStore();
  view->show();
  EXPECT_FALSE(view->noticeBanner()->isVisible());
  s.updateInterface([&](InterfaceState& ui) { ui.notice = QStringLiteral("Changes saved."); });
  settle();
  EXPECT_TRUE(view->noticeBanner()->isVisible());
  EXPECT_TRUE(view->noticeBanner()->findChild<QLabel*>()->text() == QStringLiteral("Changes saved."));
  // Nothing remembered for this sentence: only the dismiss button.
  for (ControlButton* button : view->noticeBanner()->findChildren<ControlButton*>())
    EXPECT_EQ(button->isVisible(), button == view->noticeBanner()->dismissButton());
  // A QRect's bottom is its last row inside, hence the 1 added to reach the edge. In a view 800
  // high the banner ends at 778, 22 above the window's lower edge.
  const QRect banner = view->noticeBanner()->geometry();
  EXPECT_EQ(banner.bottom() + 1, view->height() - 22);
  // An odd and an even width can't be centred exactly, so a pixel either way is allowed.
  EXPECT_NEAR(banner.center().x(), view->width() / 2, 1);

  // The palette only hides the banner: the notice stays in the store, and so it comes back when
  // search closes without being set again.
  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = true; });
  settle();
  EXPECT_FALSE(view->noticeBanner()->isVisible());
  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = false; });
  settle();
  ASSERT_TRUE(view->noticeBanner()->isVisible());
  // Dismissing goes through the store: the notice is cleared there, and the banner hides because
  // it follows.
  view->noticeBanner()->dismissButton()->click();
  settle();
  EXPECT_FALSE(s.interface().notice.has_value());
  EXPECT_FALSE(view->noticeBanner()->isVisible());
}

// A notice that names a folder (where recovery copies were kept) offers to
// show it while that notice stands.
TEST_F(RootViewTest, TheNoticeOffersTheFolderItNamesWhileItStands) {
  AppStore& s = makeStore();
  view->show();
  std::vector<QString> shown;
  view->noticeBanner()->setShowFolder([&](const QString& place) { shown.push_back(place); });
  const QString told = QStringLiteral("Velmora kept your changes in \u201c/data/Recovery copies/x.json\u201d.");
  // The offer carries the sentence it belongs to next to the folder. It holds only as long as the
  // notice is that same sentence.
  s.updateInterface([&](InterfaceState& ui) {
    ui.notice = told;
    ui.folderOffer = FolderOffer{told, QStringLiteral("/data/Recovery copies")};
  });
  settle();
  ControlButton* show = view->noticeBanner()->showFolderButton();
  ASSERT_TRUE(show->isVisible());
  EXPECT_EQ(show->text(), QStringLiteral("Show folder"));
  show->click();
  EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("/data/Recovery copies")});

  // Only the notice changes here; the offer is still in the state. Its sentence no longer matches,
  // and that is what hides the button.
  s.updateInterface([&](InterfaceState& ui) { ui.notice = QStringLiteral("Changes saved."); });
  settle();
  EXPECT_FALSE(show->isVisible());
  // Even a click sent straight to the hidden button must not hand over the old folder, so the list
  // keeps its one entry.
  show->click();
  EXPECT_EQ(shown.size(), 1u);
}

// The banner's actions come from what the store remembers next to its
// notice: Undo while the removal is still the newest step of its scope, Open
// while the restored workspace exists.
TEST_F(RootViewTest, TheNoticeOffersUndoAndOpenFromTheStoresState) {
  // The library is written to disk first, at the place where the store will read it, so the
  // workspace is there from the start and its removal is a step of its own.
  Archive stored;
  addThought(stored.collection, QStringLiteral("One"), clock.now());
  Workspace canvas = Workspace::make(QStringLiteral("W"), QStringLiteral("Plans"), std::nullopt, {}, clock);
  canvas.saved = true;
  stored.collection.workspaces.set(canvas.id, canvas);
  const QString folderPath = folder.filePath(QStringLiteral("library"));
  QDir().mkpath(folderPath);
  {
    // The block ends this disk before the store is made, which reads the same file through the
    // fixture's own.
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(stored, folderPath + QStringLiteral("/collection.sqlite")).has_value());
  }
  AppStore& s = makeStore();
  view->show();
  // Finds a button of the banner by its tooltip, hidden or not. The pointers are kept through both
  // notices below, as the banner shows and hides its buttons and doesn't make new ones for each
  // sentence.
  auto button = [&](const QString& help) -> ControlButton* {
    for (ControlButton* candidate : view->noticeBanner()->findChildren<ControlButton*>())
      if (candidate->toolTip() == help) return candidate;
    return nullptr;
  };
  ControlButton* undo = button(QStringLiteral("Restore this workspace · Ctrl+Z"));
  ControlButton* open = button(QStringLiteral("Open the restored workspace"));
  ASSERT_TRUE(undo && open);

  // Moving the workspace to the Trash, as its operation does.
  Archive next = s.archive();
  Workspace trashed = *next.collection.workspaces.find(QStringLiteral("W"));
  trashed.trashed = clock.now();
  next.collection.workspaces.set(trashed.id, trashed);
  // The history step is the difference between the collection before and after, so it is worked
  // out while the store still holds the old one and before the new archive is moved into the
  // commit.
  const HistoryEntry entry = historyEntryBetween(s.archive().collection, next.collection,
                                                 QStringLiteral("Move workspace to Trash"), std::nullopt, clock.now());
  s.transactions().commit(std::move(next), entry, undoScopes::lifecycle);
  s.updateInterface([&](InterfaceState& ui) {
    ui.notice = kWorkspaceTrashedNotice;
    // Undo is offered for one particular step, known by its time. This must follow the commit,
    // since the last step of the lifecycle scope is then the removal itself.
    ui.workspaceRemovalUndo = s.archive().history.find(undoScopes::lifecycle)->undo.back().time;
  });
  settle();
  EXPECT_TRUE(undo->isVisible());
  EXPECT_FALSE(open->isVisible());
  // The click has to do both: take the workspace out of the Trash and clear the notice that
  // offered it.
  undo->click();
  settle();
  EXPECT_FALSE(s.archive().collection.workspaces.find(QStringLiteral("W"))->trashed.has_value());
  EXPECT_FALSE(s.interface().notice.has_value());

  // Restored: Open goes through the shell's opening, and the notice goes once
  // the workspace shows.
  std::vector<QString> opened;
  // Plays the shell's part: notes which workspace was asked for, makes it the session's, and only
  // then reports that it shows. That report is what lets the banner clear its notice.
  view->setOpenWorkspace([&](const QString& id, std::function<void()> shows) {
    opened.push_back(id);
    Archive shown = s.archive();
    shown.session.workspaceID = id;
    s.setArchive(std::move(shown));
    shows();
  });
  s.updateInterface([&](InterfaceState& ui) {
    ui.notice = kWorkspaceRestoredNotice;
    ui.restoredWorkspaceID = QStringLiteral("W");
  });
  settle();
  EXPECT_FALSE(undo->isVisible());
  ASSERT_TRUE(open->isVisible());
  open->click();
  settle();
  EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("W")});
  EXPECT_FALSE(s.interface().notice.has_value());
  EXPECT_FALSE(s.interface().restoredWorkspaceID.has_value());
}

TEST_F(RootViewTest, BackAndForwardShowOnlyWhileSomePlaceCanBeReached) {
  AppStore& s = makeStore();
  NavigationHistory history;
  std::vector<bool> traversed;
  WindowToolbar* toolbar = view->toolbar();
  // The toolbar reads this same history through the pointer. After each place recorded, the test
  // refreshes the toolbar so that the buttons are worked out again.
  toolbar->setNavigation(&history);
  // Only the first action is set: it is told true for forward and false for back. It notes the
  // direction and doesn't move through the history, so the stacks stay as recorded.
  toolbar->setActions({[&](bool forward) { traversed.push_back(forward); }, {}, {}});
  toolbar->refresh();
  EXPECT_FALSE(toolbar->navigationGroup()->isVisibleTo(view.get())) << "empty stacks";

  // A place whose writing is gone cannot be reached.
  NavigationLocation gone;
  gone.session.focused = ContentRef::thought(QStringLiteral("NO-SUCH-THOUGHT"));
  // The history is no longer empty, yet the buttons stay hidden: what counts is a place that can
  // still be reached, not the number recorded.
  history.record(gone);
  toolbar->refresh();
  EXPECT_FALSE(toolbar->navigationGroup()->isVisibleTo(view.get()));

  NavigationLocation settings;
  settings.settings = SettingsPage::general;
  // A settings page depends on no thought, so it can be reached whatever the library holds.
  // Nothing has been gone back from, which leaves forward disabled.
  history.record(settings);
  toolbar->refresh();
  ASSERT_TRUE(toolbar->navigationGroup()->isVisibleTo(view.get()));
  EXPECT_TRUE(toolbar->backButton()->isEnabled());
  EXPECT_FALSE(toolbar->forwardButton()->isEnabled());
  EXPECT_EQ(toolbar->backButton()->toolTip(), QStringLiteral("Back · Ctrl+["));
  toolbar->backButton()->click();
  EXPECT_EQ(traversed, std::vector<bool>{false});

  // The palette disables the group as a whole, and the back button is then disabled through its
  // parent; that is why it is asked relative to the view.
  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = true; });
  settle();
  EXPECT_FALSE(toolbar->navigationGroup()->isEnabled()) << "disabled while the palette is open";
  EXPECT_FALSE(toolbar->backButton()->isEnabledTo(view.get()));
}

TEST_F(RootViewTest, ContentRowLeadsWithTheWorkspaceOrConnections) {
  AppStore& s = makeStore();
  WindowToolbar* toolbar = view->toolbar();
  QString opened;
  toolbar->setActions({{}, [&](const QString& id) { opened = id; }, {}});
  // A new library has its first thought in focus, so there is a value to take. It is copied now,
  // before the archive is replaced below.
  const ContentRef focused = *s.archive().session.focused;

  Archive archive = s.archive();
  Workspace workspace;
  workspace.id = QStringLiteral("W1");
  workspace.title = QStringLiteral("Garden plans");
  workspace.saved = true;
  // Stored as a copy, because the id of this workspace is still read on the next line.
  archive.collection.workspaces.set(workspace.id, Workspace(workspace));
  archive.session.workspaceID = workspace.id;
  s.setArchive(archive);
  settle();
  // A thought opened from a workspace: the way back, then the title.
  ASSERT_TRUE(toolbar->returnButton()->isVisibleTo(view.get()));
  EXPECT_EQ(toolbar->returnButton()->text(), QStringLiteral("Garden plans"));
  EXPECT_EQ(toolbar->returnButton()->toolTip(), QStringLiteral("Return to workspace"));
  EXPECT_FALSE(toolbar->connectionsLabel()->isVisibleTo(view.get()));
  // The thought's title is a button that renames it.
  const QString name = displayName(s.archive().collection, focused);
  ASSERT_TRUE(toolbar->thoughtTitleButton()->isVisibleTo(view.get()));
  EXPECT_EQ(toolbar->thoughtTitleButton()->text(), name);
  EXPECT_EQ(toolbar->thoughtTitleButton()->accessibleName(), QStringLiteral("Rename thought: ") + name);
  EXPECT_EQ(toolbar->thoughtTitleButton()->toolTip(), plainToolTip(name + QStringLiteral(" · Rename thought")));
  EXPECT_TRUE(toolbar->thoughtTitleButton()->isEnabled());
  // The name stands on the button alone; the plain title beside it has to be empty, or the thought
  // would be named twice.
  EXPECT_TRUE(toolbar->contentTitle()->text().isEmpty());
  toolbar->returnButton()->click();
  EXPECT_EQ(opened, QStringLiteral("W1"));

  // On the canvas without a workspace: "Connections".
  archive = s.archive();
  // The workspace has to be cleared as well: the step above shows that the row leads with the way
  // back while one is set. The thought is still in focus, yet its title button gives way on the
  // canvas.
  archive.session.workspaceID.reset();
  archive.session.onCanvas = true;
  s.setArchive(archive);
  settle();
  EXPECT_FALSE(toolbar->returnButton()->isVisibleTo(view.get()));
  EXPECT_TRUE(toolbar->connectionsLabel()->isVisibleTo(view.get()));
  EXPECT_EQ(toolbar->connectionsLabel()->text(), QStringLiteral("Connections"));
  EXPECT_TRUE(toolbar->contentTitle()->text().isEmpty());
  EXPECT_FALSE(toolbar->thoughtTitleButton()->isVisibleTo(view.get()));
}

TEST_F(RootViewTest, SearchLayerDimsTheWindowAndABackdropClickClosesIt) {
  AppStore& s = makeStore(std::nullopt, AppearanceSettings{Appearance::light, false, true});
  view->show();
  SearchLayer* layer = view->searchLayer();
  EXPECT_FALSE(layer->isVisible());
  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = true; });
  settle();
  ASSERT_TRUE(layer->isVisible());
  EXPECT_EQ(layer->geometry(), view->rect());
  // The 48 are a margin of 24 above and 24 below: in a view 800 high the palette may use 752.
  EXPECT_EQ(layer->availableHeight(), view->height() - 48);
  EXPECT_TRUE(view->rect().adjusted(24, 24, -24, -24).contains(layer->palette()->geometry()));
  // The shell's grey (240) under 18 % black.
  const QColor dimmed = layer->grab().toImage().pixelColor(3, 3);
  // 18 % black leaves 82 % of the grey: 240 × 0.82 = 196.8, so 197, with 2 either way for
  // rounding.
  EXPECT_NEAR(dimmed.red(), 197, 2);
  EXPECT_NEAR(dimmed.blue(), 197, 2);

  testing::click(layer, layer->palette()->geometry().center());
  EXPECT_TRUE(s.interface().showSearch) << "a click on the palette keeps it open";
  // A point in the margin, clear of the palette, where the backdrop itself takes the click.
  testing::click(layer, QPoint(5, 5));
  settle();
  EXPECT_FALSE(s.interface().showSearch);
  EXPECT_FALSE(layer->isVisible());
}

// The palette floats in a rounded rectangle with a shadow beneath it: its
// corners show what is under them.
TEST_F(RootViewTest, ThePaletteIsARoundedPanelWithAShadowBeneathIt) {
  QWidget* frame = showPaletteInALightWindow();
  ASSERT_TRUE(frame->isVisible());
  // The whole view is drawn, not the palette by itself, because the corners and the shadow exist
  // only against what lies beneath.
  const QImage shot = view->grab().toImage();
  // Used directly as a position in the picture. That works because the layer covers the view from
  // its top left corner, and as long as one point is one pixel.
  const QRect at = frame->geometry();
  const QColor floating = paletteColor(PaletteColor::floating, Appearance::light);
  // Two colours count as the same within 2 per channel, which leaves room for rounding when they
  // are blended.
  const auto same = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
  };
  // Taken at the middle of the top edge and 12 down, clear of the rounded corners; the two points
  // after it lie 2 in from a corner, where the curve has already cut the panel away.
  EXPECT_TRUE(same(shot.pixelColor(at.center().x(), at.top() + 12), floating)) << "the panel's colour along its top";
  EXPECT_FALSE(same(shot.pixelColor(at.left() + 2, at.top() + 2), floating)) << "a rounded corner";
  EXPECT_FALSE(same(shot.pixelColor(at.right() - 2, at.bottom() - 2), floating)) << "a rounded corner";
  // Darker below the panel than above it: the shadow falls downwards.
  const QColor below = shot.pixelColor(at.center().x(), at.bottom() + 8);
  const QColor above = shot.pixelColor(at.center().x(), at.top() - 8);
  // The shadow must be clearly seen, not just differ by rounding: with 197 above the panel, the
  // lightness below it has to be 192 or less.
  EXPECT_LT(below.lightness(), above.lightness() - 4);
}

TEST_F(RootViewTest, ASearchLayerFadingOutLetsClicksThroughToThePage) {
  // The last appearance setting is off here, so closing the layer takes a fade during which it is
  // still visible.
  AppStore& s = makeStore(std::nullopt, AppearanceSettings{Appearance::light, false, false});
  view->show();
  SearchLayer* layer = view->searchLayer();
  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = true; });
  settle();
  ASSERT_TRUE(layer->isVisible());
  const QPoint onPalette = layer->palette()->geometry().center();
  // Tells whether a point hits the layer, the palette or something inside the palette. Finding no
  // widget at all counts as a miss.
  const auto inLayer = [&](QWidget* hit) {
    return hit && (hit == layer || hit == layer->palette() || layer->palette()->isAncestorOf(hit));
  };
  EXPECT_TRUE(inLayer(view->childAt(onPalette)));

  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = false; });
  // Nothing is delivered between the change and this check, which catches the layer in the middle
  // of its fade. Without it the next lines would pass simply because the layer was hidden.
  ASSERT_TRUE(layer->isVisible()) << "still fading out";
  // childAt passes over widgets that let the mouse through, so it finds what a real click would
  // reach: at the palette's place, and in the margin too.
  EXPECT_FALSE(inLayer(view->childAt(onPalette)));
  EXPECT_FALSE(inLayer(view->childAt(QPoint(5, 5))));

  // Opened again before the fade has ended and with nothing delivered in between, so taking clicks
  // again can't wait for an animation to finish.
  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = true; });
  EXPECT_TRUE(inLayer(view->childAt(onPalette))) << "shown again, it takes the pointer at once";
}

// A change inside the palette paints the palette alone: the page beneath it
// (a thought of thousands of blocks, say) is not drawn again for every row
// the palette lists.
TEST_F(RootViewTest, AChangeInsideThePalettePaintsNothingBeneathIt) {
  QWidget* frame = showPaletteInALightWindow();
  ASSERT_TRUE(frame->isVisible());
  // Paints whatever is still due, so that leftovers from opening the palette aren't counted below.
  view->repaint();

  // Installed on the application, it sees the paint events of every widget. It counts those of the
  // frame and its children, and notes the class of each other widget painted that overlaps the
  // frame. It returns false throughout, so painting goes on as usual.
  struct PaintCounter : QObject {
    QWidget* frame = nullptr;
    int inside = 0;
    QStringList beneath;
    bool eventFilter(QObject* watched, QEvent* event) override {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (event->type() != QEvent::Paint || !widget) return false;
      // Widgets with different parents have different coordinates, so both rectangles are compared
      // on the screen. A widget counts as beneath as soon as any part of it overlaps the frame.
      const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
      if (widget == frame || frame->isAncestorOf(widget))
        ++inside;
      else if (area.intersects(QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size())))
        beneath << QString::fromLatin1(widget->metaObject()->className());
      return false;
    }
  } counter;
  counter.frame = frame;
  qApp->installEventFilter(&counter);
  // A see-through control inside it, as the list of rows is.
  auto* inner = frame->findChild<QLabel*>();
  ASSERT_NE(inner, nullptr);
  // This only marks the label; the paint event comes from the event loop, hence the wait. Qt
  // paints from the nearest opaque widget upwards, so a see-through frame would bring the page
  // beneath into the list.
  inner->update();
  EXPECT_TRUE(testing::spinUntil([&] { return counter.inside > 0; }));
  // Taken off before the list is read, so paints that come later can't add to it.
  qApp->removeEventFilter(&counter);
  EXPECT_TRUE(counter.beneath.isEmpty()) << counter.beneath.join(u' ').toStdString();
}

// The palette's rounded corners show the dimmed page: the layer beneath
// paints there, while the opaque palette covers the rest.
TEST_F(RootViewTest, ThePalettesCornersShowWhatIsBeneathThem) {
  QWidget* frame = showPaletteInALightWindow();
  ASSERT_TRUE(frame->isVisible());
  view->repaint();
  // Gathers the areas the layer is asked to paint. Unlike a count of events, the region shows
  // which parts Qt left out because an opaque child covers them.
  struct LayerPaints : QObject {
    QWidget* layer = nullptr;
    QRegion painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (watched == layer && event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
      return false;
    }
  } paints;
  paints.layer = view->searchLayer();
  qApp->installEventFilter(&paints);
  // The layer painted again, as while it fades.
  view->searchLayer()->update();
  EXPECT_TRUE(testing::spinUntil([&] { return !paints.painted.isEmpty(); }));
  qApp->removeEventFilter(&paints);
  const QRect inLayer = frame->geometry().translated(-view->searchLayer()->pos());
  // One pixel in from the corner lies outside the curve. If the palette claimed its full rectangle
  // as opaque, the layer would skip this spot and stale pixels would stay there.
  EXPECT_TRUE(paints.painted.contains(inLayer.topLeft() + QPoint(1, 1))) << "under a rounded corner";
  EXPECT_FALSE(paints.painted.contains(inLayer.center())) << "the opaque palette covers the middle";
}

// The random walk's stall: the Tasks screen behind an open palette gave its
// rows the keyboard (a refresh, a focus restore queued before Ctrl+K) and the
// palette stayed open with no key reaching its field.
TEST_F(RootViewTest, NothingBehindTheOpenPaletteTakesTheKeyboardFromItsField) {
  AppStore& s = makeStore(std::nullopt, AppearanceSettings{Appearance::light, false, true});
  QWidget* rows = nullptr;
  // A small Tasks screen with one field that can take the keyboard. The pointer is set when the
  // view builds the screen, so it is null until Tasks has been opened.
  view->setTasksView([&](QWidget* parent) {
    auto* screen = new QWidget(parent);
    rows = new QLineEdit(screen);
    return screen;
  });
  auto* content = new QWidget;
  auto* field = new QLineEdit(content);
  // The second argument names the widget that gets the keyboard when the palette opens.
  view->searchLayer()->setContent(content, field);
  view->show();
  // A widget gets the keyboard only in the active window, so without this every focus check below
  // would fail.
  QApplication::setActiveWindow(view.get());
  s.updateInterface([&](InterfaceState& ui) { ui.browsingTasks = true; });
  settle();
  ASSERT_NE(rows, nullptr);
  rows->setFocus();
  // Shows that the field can take the keyboard with no palette open, so that a refusal later is
  // the palette's doing.
  ASSERT_EQ(QApplication::focusWidget(), rows);

  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = true; });
  settle();
  ASSERT_EQ(QApplication::focusWidget(), field);
  // No queued work is delivered before the check: the keyboard must be with the palette's field at
  // once, or keys typed in between would be lost.
  rows->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), field) << "a widget behind asked for the keyboard";
  view->toolbar()->sidebarButton()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), field) << "the toolbar is behind the palette too";
  // Sent to whichever widget has the keyboard, as real keys are, and not straight to the palette's
  // field.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("north"));
  EXPECT_EQ(field->text(), QStringLiteral("north"));

  // Closed, the page may take the keyboard again.
  s.updateInterface([&](InterfaceState& ui) { ui.showSearch = false; });
  settle();
  rows->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), rows);
}

TEST_F(RootViewTest, SidebarSlotNarrowsWithoutRelayingItsContent) {
  AppStore& s = makeStore();
  view->show();
  QWidget* slot = view->sidebarSlot();
  // The content inside the slot. Its width is compared later with that of the slot, which is the
  // one that moves.
  QWidget* content = slot->findChild<QWidget*>();
  ASSERT_NE(content, nullptr);
  // Nothing is delivered before the next line: the narrowing takes time, but the slot must stop
  // taking clicks from its first moment.
  s.updateInterface([&](InterfaceState& ui) { ui.showLibrary = false; });
  EXPECT_TRUE(slot->testAttribute(Qt::WA_TransparentForMouseEvents)) << "out of hit testing at once";
  EXPECT_TRUE(testing::spinUntil([&] { return slot->width() == 0; }, 2000));
  // The slot is down to 0 while its content keeps the full width: it is cut off, not squeezed, so
  // its rows needn't be laid out again at each step.
  EXPECT_EQ(content->width(), RootView::kSidebarWidth);
  // The way back mirrors this: clicks are taken at once, before the slot has its full width again.
  s.updateInterface([&](InterfaceState& ui) { ui.showLibrary = true; });
  EXPECT_FALSE(slot->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(testing::spinUntil([&] { return slot->width() == RootView::kSidebarWidth; }, 2000));
}

TEST_F(RootViewTest, StorageProblemShowsABannerAboveThePage) {
  makeStore(emptyLibrary(QStringLiteral("The library could not be read.")));
  ASSERT_NE(view->storageBanner(), nullptr);
  EXPECT_TRUE(view->storageBanner()->isVisibleTo(view.get()));
  EXPECT_EQ(view->storageBanner()->titleLabel()->text(), QStringLiteral("Library couldn’t open"));
  EXPECT_EQ(view->storageBanner()->detailsText()->text(), QStringLiteral("The library could not be read."));
  makeStore(emptyLibrary());
  // Without a storage problem there is no banner at all, not a hidden one, so code that uses it
  // has to check for null first.
  EXPECT_EQ(view->storageBanner(), nullptr);

  // The sentence comes first in the details; the storage layer's words follow.
  LibraryOpening damaged = emptyLibrary(QStringLiteral("The library file is damaged."));
  damaged.errorDetail = QStringLiteral("database disk image is malformed");
  makeStore(std::move(damaged));
  EXPECT_EQ(view->storageBanner()->detailsText()->text(),
            QStringLiteral("The library file is damaged.\n\ndatabase disk image is malformed"));
}

// Renders the window to a file when VELMORA_SHELL_SCREENSHOT names one (for
// looking at the look by hand); otherwise only checks that it renders.
TEST_F(RootViewTest, RendersInTheMainWindow) {
  makeStore(emptyLibrary());
  store->updateInterface([&](InterfaceState& ui) { ui.notice = QStringLiteral("Workspace restored."); });
  // A local, and so destroyed before the fixture's store, which the view inside it still uses.
  MainWindow window(*preferences, Appearance::light, delays);
  EXPECT_EQ(window.minimumSize(), QSize(760, 560));
  window.resize(1120, 800);
  // Hands the view over to the window: the fixture no longer deletes it, and its own pointer is
  // null from here on.
  window.showContent(view.release());
  window.show();
  settle();
  const QPixmap shot = window.grab();
  // The picture has the window's size in pixels only where one point is one pixel.
  EXPECT_EQ(shot.size(), QSize(1120, 800));
  const QString file = qEnvironmentVariable("VELMORA_SHELL_SCREENSHOT");
  if (!file.isEmpty()) shot.save(file);
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// The announcement waits for its delay: hidden until it has passed, shown
// once it has; a placeholder gone first leaves nothing due.
TEST(OpeningPlaceholder, AnnouncesOnlyOnceItsDelayHasRun) {
  testing::widgetApplication();
  ManualDelayedCalls delays;
  auto placeholder = std::make_unique<OpeningPlaceholder>(Appearance::light, delays);
  // The delays run by hand, so no time really passes: one millisecond short of the delay nothing
  // shows, and the one after it brings the announcement.
  delays.advance(std::chrono::milliseconds(OpeningPlaceholder::kAnnounceDelayMs - 1));
  EXPECT_FALSE(placeholder->showsProgress());
  delays.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(placeholder->showsProgress());

  // The first placeholder's call has already run, so what could still be pending is this one's,
  // and destroying the placeholder has to take it back.
  auto gone = std::make_unique<OpeningPlaceholder>(Appearance::light, delays);
  gone.reset();
  EXPECT_EQ(delays.pending(), 0);
}

TEST(MainWindowGeometry, KeptUnderItsSettingAcrossRuns) {
  testing::widgetApplication();
  QTemporaryDir folder;
  Preferences settings(folder.filePath(QStringLiteral("preferences.ini")));
  ManualDelayedCalls delays;
  {
    // The delayed calls are never advanced in this test, so the size has to be saved without
    // waiting for one, by the time the window is hidden and destroyed.
    MainWindow first(settings, Appearance::light, delays);
    first.show();
    first.resize(900, 640);
    first.hide();
  }
  EXPECT_TRUE(settings.contains(QString::fromLatin1(MainWindow::kGeometryKey)));
  // Reads the same settings as a new run would, and has the size before it is ever shown.
  MainWindow second(settings, Appearance::light, delays);
  EXPECT_EQ(second.size(), QSize(900, 640));
}

} // namespace
} // namespace velmora

/*
 * Drives a LibrarySidebar built over a test store and checks what it shows after store changes,
 * clicks and resizes; two further tests drive a ThoughtRenameDialog on its own. Most sidebar tests
 * call build, which makes a library, opens a store on it and puts a light sidebar of 256 by 900
 * over that store. They then change the store or click a header, often run deliverQueued so that
 * queued work reaches the widgets, and read the result from sections, rows and headers. Rows can
 * be made again along the way, so pointers to them are looked up afresh or held in a QPointer.
 */
#include "tests/Velmora/shell/ShellStoreFixture.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/library/views/LibrarySidebar.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/shell/ThoughtRenameDialog.h"

#include "Velmora/shell/updates/AppUpdateControls.h"
#include "Velmora/shell/updates/AppUpdates.h"
#include "Velmora/shell/updates/UpdateFeed.h"
#include "Velmora/store/SidebarPinning.h"
#include "Velmora/store/ThoughtRenaming.h"
#include "core/model/ContentSize.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ShellStoreFixture;

// Adds a sidebar to the store fixture. The sidebar is built on a reference to the store, so
// whenever both go, the sidebar has to go first.
class LibrarySidebarTest : public ShellStoreFixture {
protected:
  // Drops the sidebar before the base class tears down, so no widget is left holding a reference
  // to a store that has gone.
  void TearDown() override {
    sidebar.reset();
    ShellStoreFixture::TearDown();
  }
  // Thoughts T0…T(n-1) and saved workspaces W0…W(m-1), newest first.
  void build(int thoughts, int workspaces) {
    std::vector<QString> titles;
    for (int i = 0; i < thoughts; ++i) titles.push_back(QStringLiteral("T%1").arg(i));
    LibraryOpening opening = libraryOf(titles);
    for (int i = 0; i < workspaces; ++i) {
      Workspace workspace;
      workspace.id = QStringLiteral("W%1").arg(i);
      workspace.title = workspace.id;
      workspace.saved = true;
      // Each workspace was opened one second before the one ahead of it: W0 at now, W3 at now
      // minus 3. That gives the recency order a definite answer with no ties.
      workspace.opened = Timestamp{clock.now().seconds - i};
      opening.archive.collection.workspaces.set(workspace.id, workspace);
    }
    // The copy has to be taken before the next line moves the opening into the store, since a
    // moved-from opening can no longer be relied on.
    kept = opening;
    makeStore(std::move(opening));
    sidebar = std::make_unique<LibrarySidebar>(*store, Appearance::light);
    sidebar->resize(256, 900);
  }
  // Pairs each section's id with its number of items, in the order the sidebar lists them, so one
  // comparison checks which sections exist, their order and their lengths.
  std::vector<std::pair<QString, std::size_t>> sectionSizes() const {
    std::vector<std::pair<QString, std::size_t>> sizes;
    for (const SidebarSectionContent& section : sidebar->sections())
      sizes.emplace_back(section.id, section.items.size());
    return sizes;
  }

  std::unique_ptr<LibrarySidebar> sidebar;
  // The library as build made it, untouched by anything the test does to the store later. A test
  // can open a second store from it.
  std::optional<LibraryOpening> kept;
};

TEST_F(LibrarySidebarTest, EntriesHighlightTheirPageUnlessTheSettingsCoverIt) {
  build(1, 0);
  struct Case {
    const char* name;
    std::function<void(InterfaceState&)> state;
    // One flag for each entry, in the same order as the rows vector in the loop below; the two are
    // matched by index, so a change to one order needs the same change to the other.
    std::vector<bool> highlighted; // tasks, library, history, trash, settings
  };
  const Case cases[] = {
      {"tasks", [](InterfaceState& ui) { ui.browsingTasks = true; }, {true, false, false, false, false}},
      {"library",
       [](InterfaceState& ui) { ui.browserDestination = BrowserDestination::library; },
       {false, true, false, false, false}},
      {"history",
       [](InterfaceState& ui) { ui.browserDestination = BrowserDestination::history; },
       {false, false, true, false, false}},
      {"trash", [](InterfaceState& ui) { ui.showTrash = true; }, {false, false, false, true, false}},
      {"settings over tasks and trash",
       [](InterfaceState& ui) {
         // Three states are on together here, yet just the settings entry may be highlighted:
         // tasks and trash both lose to the settings covering them.
         ui.browsingTasks = true;
         ui.showTrash = true;
         ui.showSettings = true;
       },
       {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    store->updateInterface([&](InterfaceState& ui) {
      // Clears what the previous case set, within the same update as the new state. Without this
      // the tasks flag of the first case would still be on when the library case is checked.
      ui.browsingTasks = false;
      ui.browserDestination.reset();
      ui.showTrash = false;
      ui.showSettings = false;
      c.state(ui);
    });
    // No queued work is delivered between the update and these checks, so the highlight has to
    // follow the store's change at once.
    const std::vector<ControlButton*> rows = {sidebar->tasksRow(), sidebar->libraryRow(), sidebar->historyRow(),
                                              sidebar->trashRow(), sidebar->settingsRow()};
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(rows[i]->style().selected, c.highlighted[i]) << c.name << ' ' << i;
  }
  EXPECT_EQ(sidebar->libraryRow()->objectName(), QStringLiteral("sidebar-library"));
  EXPECT_EQ(sidebar->libraryRow()->toolTip(), QStringLiteral("Browse every thought and workspace · Ctrl+Shift+L"));
}

TEST_F(LibrarySidebarTest, SectionsListFiveRecentWorkspacesAndEightThoughts) {
  // Ten thoughts and seven workspaces both exceed what the sidebar lists, so the sizes 8 and 5
  // come from its limits and not from the library running out. With nothing pinned there is no
  // pinned section either.
  build(10, 7);
  EXPECT_EQ(sectionSizes(), (std::vector<std::pair<QString, std::size_t>>{{QStringLiteral("workspaces"), 5},
                                                                          {QStringLiteral("thoughts"), 8}}));
  // W3 is pinned before W1 although W1 was opened more recently. The pinned section must therefore
  // list W3 first, which shows that it follows the order of pinning and not recency.
  toggleWorkspacePin(*store, QStringLiteral("W3"));
  toggleWorkspacePin(*store, QStringLiteral("W1"));
  ASSERT_EQ(sidebar->sections().size(), 3u);
  const SidebarSectionContent& pinned = sidebar->sections()[0];
  EXPECT_EQ(pinned.title, QStringLiteral("Pinned"));
  EXPECT_EQ(pinned.items[0].id, QStringLiteral("W3"));
  EXPECT_EQ(pinned.items[1].id, QStringLiteral("W1"));
  // Seven workspaces less the two pinned ones still leave five, enough to fill the section.
  EXPECT_EQ(sidebar->sections()[1].items.size(), 5u);
  ASSERT_NE(sidebar->itemRow(QStringLiteral("pinned"), QStringLiteral("W3")), nullptr);
  EXPECT_EQ(sidebar->itemRow(QStringLiteral("pinned"), QStringLiteral("W3"))->objectName(),
            QStringLiteral("workspace-W3"));
  // Opening a workspace highlights its row.
  Archive opened = store->archive();
  opened.session.workspaceID = QStringLiteral("W3");
  store->setArchive(opened);
  testing::deliverQueued();
  EXPECT_TRUE(sidebar->itemRow(QStringLiteral("pinned"), QStringLiteral("W3"))->style().selected);
}

// Renames that make listed titles equal, or unequal again, tell the rows
// apart or stop doing so, whether the other thought is listed or not.
TEST_F(LibrarySidebarTest, SameTitledRowsAreToldApartAsRenamesMakeTitlesEqualOrNot) {
  // Ten thoughts against eight listed rows leave two that exist in the library without a row; one
  // of them is needed for the steps below.
  build(10, 0);
  ASSERT_EQ(sidebar->sections().size(), 1u);
  std::vector<QString> listed;
  for (const SidebarItem& item : sidebar->sections()[0].items) listed.push_back(item.id);
  ASSERT_EQ(listed.size(), 8u);
  QString unlisted;
  // Searches the whole collection for an id that has no row. If several qualify, the last one met
  // is kept, and either will do.
  for (const auto& [id, thought] : store->archive().collection.thoughts)
    if (std::ranges::find(listed, id) == listed.end()) unlisted = id;
  const QString a = listed[0];
  const QString b = listed[1];
  const QString aTitle = store->archive().collection.thoughts.find(a)->title;
  // Looks the row up again at each call, because a rename may replace the section's items. A
  // missing row is reported with ADD_FAILURE, since the fatal ASSERT macros need a function that
  // returns void.
  const auto context = [&](const QString& id) -> std::optional<QString> {
    for (const SidebarItem& item : sidebar->sections()[0].items)
      if (item.id == id) return item.context;
    ADD_FAILURE() << "no row for " << id.toStdString();
    return std::nullopt;
  };
  struct Step {
    const char* name;
    QString id;
    QString title;
    bool aLabelled;
    bool bLabelled;
  };
  // The steps build on each other and must run in this order. If a is "T3", b first becomes "t3",
  // so titles that differ in case alone count as equal. After the third step b is free, but a
  // keeps its label because the unlisted thought still shares its title; the fourth step clears
  // that too.
  const Step steps[] = {
      {"b takes a's title", b, aTitle.toLower(), true, true},
      {"an unlisted thought takes it too", unlisted, aTitle, true, true},
      {"b takes a title of its own", b, QStringLiteral("Fresh"), true, false},
      {"the unlisted thought takes another", unlisted, QStringLiteral("Other"), false, false},
      {"b takes a's title again", b, aTitle, true, true},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(renameThought(*store, step.id, step.title)) << step.name;
    testing::deliverQueued();
    EXPECT_EQ(context(a).has_value(), step.aLabelled) << step.name;
    EXPECT_EQ(context(b).has_value(), step.bLabelled) << step.name;
    // Having a label is not enough: two rows with the same title and the same label would still
    // look alike.
    if (step.aLabelled && step.bLabelled) {
      EXPECT_NE(context(a), context(b)) << step.name;
    }
  }
}

// A title wider than its row ends in "…" rather than a letter cut in half,
// and shows whole again when the row is wide enough.
TEST_F(LibrarySidebarTest, ALongTitleEndsInAnEllipsisAndAShortOneIsWhole) {
  const QString longTitle = QStringLiteral("Straße Straße orbit naïve signal lantern harbor morning notes");
  LibraryOpening opening = libraryOf({longTitle, QStringLiteral("Orbit")});
  makeStore(std::move(opening));
  sidebar = std::make_unique<LibrarySidebar>(*store, Appearance::light);
  sidebar->resize(256, 900);
  // The title is cut to the width its label really has, so the sidebar must be shown and laid out
  // before any text is read.
  sidebar->show();
  settle();
  // Gives null when the row or its title label is missing; the ASSERT below stops the test before
  // either pointer is used.
  auto titleOf = [&](const QString& id) {
    QWidget* row = sidebar->itemRow(QStringLiteral("thoughts"), id);
    return row ? row->findChild<QLabel*>(QStringLiteral("sidebar-row-title")) : nullptr;
  };
  QLabel* shortened = titleOf(thoughtTitled(longTitle));
  QLabel* whole = titleOf(thoughtTitled(QStringLiteral("Orbit")));
  ASSERT_TRUE(shortened && whole);
  // The ellipsis is the single character U+2026, not three dots, so chopped(1) on the next line
  // removes exactly that and what is left must be a plain beginning of the full title.
  EXPECT_TRUE(shortened->text().endsWith(QChar(0x2026))) << shortened->text().toStdString();
  EXPECT_TRUE(longTitle.startsWith(shortened->text().chopped(1)));
  // Measures with the label's own font, ellipsis included, so the shortened text has to fit
  // without being clipped by the label's edge.
  EXPECT_LE(shortened->fontMetrics().horizontalAdvance(shortened->text()), shortened->width());
  EXPECT_EQ(whole->text(), QStringLiteral("Orbit"));
  // The entries' shortcuts are ours and short: always whole.
  const QList<QLabel*> shortcuts = sidebar->findChildren<QLabel*>(QStringLiteral("sidebar-row-shortcut"));
  EXPECT_FALSE(shortcuts.isEmpty());
  for (const QLabel* shortcut : shortcuts)
    EXPECT_FALSE(shortcut->text().endsWith(QChar(0x2026))) << shortcut->text().toStdString();
  // Widened, the long title fits and shows whole.
  sidebar->resize(1400, 900);
  settle();
  // Reads the label found before the resize, so this also relies on a resize keeping the row's
  // widgets and setting the text anew from the full title.
  EXPECT_EQ(shortened->text(), longTitle);
}

TEST_F(LibrarySidebarTest, EmptyLibraryShowsNoSections) {
  // With no thoughts and no workspaces the sections are left out altogether, header included,
  // rather than shown empty.
  build(0, 0);
  EXPECT_TRUE(sidebar->sections().empty());
  EXPECT_EQ(sidebar->sectionHeader(QStringLiteral("thoughts")), nullptr);
}

TEST_F(LibrarySidebarTest, AFoldedSectionStaysFoldedInTheNextStore) {
  build(3, 2);
  ControlButton* header = sidebar->sectionHeader(QStringLiteral("workspaces"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->toolTip(), QStringLiteral("Collapse workspaces · Recently used workspaces"));
  header->click();
  // Lets queued work from the click finish while the sidebar and store still exist.
  testing::deliverQueued();
  sidebar.reset();
  store.reset();
  // This library was copied before the header was clicked, so it knows nothing of the fold. The
  // collapsed state the new sidebar shows must have been kept somewhere outside the opening.
  makeStore(kept);
  sidebar = std::make_unique<LibrarySidebar>(*store, Appearance::light);
  // The earlier pointer went with the first sidebar, so the header is looked up again. A folded
  // section keeps its header but has no rows, hence the null row at the end.
  header = sidebar->sectionHeader(QStringLiteral("workspaces"));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->accessibleDescription(), QStringLiteral("Collapsed"));
  EXPECT_EQ(header->toolTip(), QStringLiteral("Expand workspaces · Recently used workspaces"));
  EXPECT_EQ(sidebar->itemRow(QStringLiteral("workspaces"), QStringLiteral("W0")), nullptr);
}

TEST_F(LibrarySidebarTest, ReadOnlyMenusKeepPinningAndExploring) {
  build(1, 1);
  // Holding the store's saving is what makes the library read-only here; release at the end of the
  // test undoes it before the fixture is torn down.
  store->saving().hold();
  testing::deliverQueued();
  // The leading flag tells a workspace from a thought, and menuItems picks its list by it: two
  // entries for the workspace, four for the thought.
  const SidebarItem workspace{true, QStringLiteral("W0"), QStringLiteral("W0"), std::nullopt, false};
  const SidebarItem thought{false, thoughtTitled(QStringLiteral("T0")), QStringLiteral("T0"), std::nullopt, false};
  // Each pair is an entry's text and whether it can be chosen. Entries that would change the
  // library stay in the menu but are disabled, so the menu keeps its shape.
  EXPECT_EQ(sidebar->menuItems(workspace),
            (std::vector<std::pair<QString, bool>>{{QStringLiteral("Pin workspace"), true},
                                                   {QStringLiteral("Move workspace to Trash…"), false}}));
  EXPECT_EQ(sidebar->menuItems(thought),
            (std::vector<std::pair<QString, bool>>{{QStringLiteral("Rename…"), false},
                                                   {QStringLiteral("Explore connections"), true},
                                                   {QStringLiteral("New workspace from thought"), false},
                                                   {QStringLiteral("Move to Trash…"), false}}));
  EXPECT_FALSE(sidebar->newThoughtRow()->isEnabled());
  store->saving().release();
}

TEST_F(LibrarySidebarTest, FoldingTurnsTheChevronAndFadesTheRowsUnlessMotionIsReduced) {
  build(3, 0);
  sidebar->show();
  const QString thoughts = QStringLiteral("thoughts");
  // Finds the chevron through its header at each call, so the checks don't depend on the header
  // widget surviving a fold.
  const auto chevron = [&] {
    return sidebar->sectionHeader(thoughts)->findChild<SidebarChevron*>(QStringLiteral("sidebar-chevron"));
  };
  ASSERT_NE(chevron(), nullptr);
  EXPECT_EQ(chevron()->angle(), 90) << "unfolded points down";

  // Folding: the rows are gone at once; their picture fades while the chevron turns.
  sidebar->sectionHeader(thoughts)->click();
  EXPECT_TRUE(store->interface().sidebarHistory.collapsed.contains(thoughts));
  EXPECT_EQ(sidebar->itemRow(thoughts, thoughtTitled(QStringLiteral("T0"))), nullptr);
  SidebarFoldMotion* motion = sidebar->foldMotion();
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->duration(), 160);
  // A QPointer turns null when its widget is deleted, which is how the test later sees that the
  // picture has gone.
  QPointer<QWidget> picture = motion->fadingPicture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(chevron()->angle(), 90);
  // Moves the animation by hand to the middle of its 160 milliseconds, so nothing waits on real
  // time. The checks ask for an angle strictly between 0 and 90 rather than exactly 45, which
  // leaves the easing curve free.
  motion->setCurrentTime(80);
  EXPECT_GT(chevron()->angle(), 0);
  EXPECT_LT(chevron()->angle(), 90);
  const int halfway = picture->height();
  EXPECT_GT(halfway, 0);
  // Reaching the full duration ends the motion, and foldMotion gives null from then on. The old
  // motion pointer isn't used again until it is assigned anew for unfolding.
  motion->setCurrentTime(160);
  EXPECT_EQ(sidebar->foldMotion(), nullptr);
  EXPECT_EQ(chevron()->angle(), 0) << "folded points right";
  testing::deliverQueued();
  // Objects given to deleteLater wait for a deferred delete event, which Qt doesn't hand out in an
  // ordinary sendPostedEvents call outside an event loop, so it is asked for by type.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(picture) << "the picture goes when the motion ends";

  // Unfolding: the rows are there at once and fade in.
  sidebar->sectionHeader(thoughts)->click();
  ControlButton* row = sidebar->itemRow(thoughts, thoughtTitled(QStringLiteral("T0")));
  ASSERT_NE(row, nullptr);
  motion = sidebar->foldMotion();
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->fadingPicture(), nullptr);
  // The opacity effect sits on the row's parent widget, so the rows in it fade together. It starts
  // at 0 and must be taken off at the end.
  auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row->parentWidget()->graphicsEffect());
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->opacity(), 0);
  motion->setCurrentTime(160);
  EXPECT_EQ(chevron()->angle(), 90);
  EXPECT_EQ(row->parentWidget()->graphicsEffect(), nullptr) << "no effect is left on the rows";

  // Reduced motion folds at once.
  sidebar->setReduceMotion(true);
  // The section was left unfolded above, so this click folds it. The chevron is read with no time
  // passed, and no picture of the rows may have been made.
  sidebar->sectionHeader(thoughts)->click();
  EXPECT_EQ(sidebar->foldMotion(), nullptr);
  EXPECT_EQ(chevron()->angle(), 0);
  EXPECT_EQ(sidebar->findChild<QWidget*>(QStringLiteral("sidebar-folding-rows")), nullptr);
}

TEST_F(LibrarySidebarTest, IncreasedContrastDrawsAHairlineDownTheTrailingEdge) {
  build(3, 2);
  sidebar->show();
  // Both pictures show the same sidebar in the same state, so a pixel that differs between them
  // comes from the contrast setting.
  const QImage plain = sidebar->grab().toImage();
  sidebar->setIncreasedContrast(true);
  const QImage edged = sidebar->grab().toImage();
  ASSERT_EQ(plain.size(), edged.size());
  const int right = plain.width() - 1;
  // Samples near the top, in the middle and near the bottom, so a line covering part of the edge
  // would fail. The column just inside must be unchanged, which pins the width to one pixel.
  for (const int y : {10, plain.height() / 2, plain.height() - 10}) {
    EXPECT_NE(edged.pixel(right, y), plain.pixel(right, y)) << "at " << y;
    EXPECT_EQ(edged.pixel(right - 1, y), plain.pixel(right - 1, y)) << "one pixel wide, at " << y;
  }

  // The window's sidebar takes the desktop's settings.
  RootView root(*store, AppearanceSettings{Appearance::light, true, false});
  EXPECT_TRUE(root.librarySidebar()->increasedContrast());
  RootView normal(*store, AppearanceSettings{});
  EXPECT_FALSE(normal.librarySidebar()->increasedContrast());
}

TEST_F(LibrarySidebarTest, TheUpdateButtonHeadsTheFooterWhileTheSidebarShowsAndAnUpdateIsOffered) {
  build(1, 0);
  AppUpdatesEnvironment environment;
  // A feed address, a public key and a current version are given before make is called. The key is
  // the base64 text of 32 bytes, and the result is checked for null before use.
  environment.checker.info = {{QString::fromLatin1(kFeedKey), QStringLiteral("https://updates.example/feed.json")},
                              {QString::fromLatin1(kPublicKeyKey), QString::fromLatin1(QByteArray(32, 'k').toBase64())},
                              {QString::fromLatin1(kVersionKey), QStringLiteral("1.0")}};
  environment.checker.cacheFolder = folder.filePath(QStringLiteral("cache"));
  std::unique_ptr<AppUpdates> updates = AppUpdates::make(environment);
  ASSERT_NE(updates, nullptr);
  sidebar->setUpdates(updates.get());
  sidebar->show();
  AppUpdateButton* button = sidebar->updateButton();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isVisible()) << "nothing offered";

  UpdateOffer offer;
  offer.displayVersion = QStringLiteral("2.0");
  // Hands the offer straight to the updates object, so the test needs no feed to be fetched.
  updates->willHandleShowingUpdate(offer);
  testing::deliverQueued();
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->button()->text(), QStringLiteral("Update available"));
  EXPECT_EQ(button->button()->height(), 36) << "the full form";
  // The button's lower edge lies above the top of the trash row, which is what places it at the
  // head of the footer.
  EXPECT_LT(button->geometry().bottom(), sidebar->trashRow()->geometry().top());

  store->updateInterface([](InterfaceState& ui) { ui.showLibrary = false; });
  testing::deliverQueued();
  EXPECT_FALSE(button->isVisible()) << "the hidden sidebar shows no update button";
  store->updateInterface([](InterfaceState& ui) { ui.showLibrary = true; });
  testing::deliverQueued();
  EXPECT_TRUE(button->isVisible());

  // The updates object belongs to this test and is destroyed when it returns, while the sidebar
  // lives on until TearDown. Detaching it here keeps the sidebar from holding a dead pointer, and
  // also removes the button.
  sidebar->setUpdates(nullptr);
  EXPECT_EQ(sidebar->updateButton(), nullptr);
}

// A row's menu opens without a loop of its own: the library changing while
// it is open makes the rows again (the one that asked among them), and the
// menu still chooses, then goes.
TEST_F(LibrarySidebarTest, ARowsMenuOutlivesItsRowAndStillChooses) {
  build(3, 0);
  std::vector<QString> renamed;
  SidebarActions actions;
  // The action just records the id, so choosing Rename in the menu changes nothing in the store;
  // the real rename further down is a separate call.
  actions.renameThought = [&](const QString& id) { renamed.push_back(id); };
  sidebar->setActions(actions);
  sidebar->show();
  const SidebarSectionContent& section = sidebar->sections().at(0);
  // Copied rather than held by reference, because the id is needed after the rename has made the
  // sections and rows again.
  const QString id = section.items.at(0).id;
  QPointer<ControlButton> row = sidebar->itemRow(section.id, id);
  ASSERT_TRUE(row);

  // A menu running a loop of its own is closed from inside it, and the test
  // says so.
  bool closedInside = false;
  QObject watch;
  QTimer watchdog;
  watchdog.setInterval(20);
  // This timer can fire just if an event loop runs between start and stop. A menu opened with exec
  // would run one inside the signal below, and the timer would then close the menu and set the
  // flag instead of leaving the test hanging. A menu opened without blocking returns first, and
  // the timer is stopped unfired.
  QObject::connect(&watchdog, &QTimer::timeout, &watch, [&] {
    if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      closedInside = true;
      open->close();
    }
  });
  watchdog.start();
  Q_EMIT row->customContextMenuRequested(QPoint(4, 4));
  watchdog.stop();
  ASSERT_FALSE(closedInside) << "the row's menu ran a loop of its own inside the row's handler";
  QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);

  // Changes the library behind the open menu, which makes the sidebar replace its rows. The menu
  // must not depend on the row that opened it.
  ASSERT_TRUE(renameThought(*store, id, QStringLiteral("Renamed meanwhile")));
  testing::deliverQueued();
  EXPECT_TRUE(row.isNull()) << "the rows were made again";
  ASSERT_TRUE(menu);
  QAction* rename = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == QStringLiteral("Rename…")) rename = action;
  ASSERT_NE(rename, nullptr);
  // Return triggers the menu's active action, so Rename is made active first.
  menu->setActiveAction(rename);
  QTest::keyClick(menu.data(), Qt::Key_Return);
  // The menu still passes on the right id, exactly once, although its row no longer exists.
  EXPECT_EQ(renamed, std::vector<QString>{id});
  // The menu may be deleted some time after it closes, so the test lets events run until the
  // QPointer turns null.
  EXPECT_TRUE(testing::spinUntil([&] { return menu.isNull(); })) << "the closed menu stays";
}

TEST(ThoughtRenameDialog, RenameIsEnabledOnlyForAOneLineName) {
  // These tests don't use the store fixture, and Qt needs an application object before any widget
  // is made.
  testing::widgetApplication();
  ThoughtRenameDialog dialog(QStringLiteral("Notes"));
  struct Case {
    const char* text;
    bool enabled;
  };
  // Spaces around a name don't matter, but a name of nothing but spaces counts as empty and keeps
  // the button disabled.
  const Case cases[] = {{"Notes", true}, {"  Trip ", true}, {"   ", false}, {"", false}};
  for (const Case& c : cases) {
    dialog.field()->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(dialog.renameButton()->isEnabled(), c.enabled) << c.text;
  }
  EXPECT_EQ(dialog.field()->placeholderText(), QStringLiteral("Thought name"));
  dialog.field()->clear();
  // Inserts 300,000 characters into an emptied field, so the length that remains is set by the
  // limit alone and not by text already there.
  dialog.field()->insert(QString(300'000, u'y'));
  EXPECT_EQ(dialog.field()->text().size(), contentSize::kLongestParagraph) << "a pasted name keeps the limit";
}

// A paste cut to the limit says so under the field, as a table cell's does.
TEST(ThoughtRenameDialog, APasteCutToTheLimitSaysWhatWasLeftOut) {
  testing::widgetApplication();
  ThoughtRenameDialog dialog(QStringLiteral("Notes"));
  // A child widget counts as visible just when its window is shown too, so without this the label
  // could never pass the later check.
  dialog.show();
  auto* said = dialog.findChild<QLabel*>(QStringLiteral("name-field-cut"));
  ASSERT_NE(said, nullptr);
  EXPECT_FALSE(said->isVisible());
  QApplication::clipboard()->setText(QString(300'000, u'y'));
  // Selects the name already in the field, so the paste replaces "Notes" and the kept text comes
  // wholly from the clipboard.
  dialog.field()->selectAll();
  // Pastes with the keyboard shortcut rather than by setting the text, so the field's own handling
  // of a paste does the cutting and shows the message.
  QTest::keyClick(dialog.field(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dialog.field()->text().size(), contentSize::kLongestParagraph);
  EXPECT_TRUE(said->isVisible());
  EXPECT_EQ(said->text(),
            QStringLiteral("A name holds at most 10,000 characters: the rest of what was pasted was left out."));
}

} // namespace
} // namespace velmora

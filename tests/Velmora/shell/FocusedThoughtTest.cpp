// The focused-thought page: its layout on wide and narrow pages, the link
// back to the thought that holds a block shown on its own, and the root view
// showing it (and taking it down) as the focused writing comes and goes.
#include "ShellTestSupport.h"
#include "tests/support/DrawnText.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/shell/RootView.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/StoreNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

TEST(FocusedThoughtLayout, ReservesOrFloatsTheOutlineAndPlacesTheLink) {
  struct Case {
    const char* name;
    double width;
    bool outline;
    bool wide, floating;
    double reserved, linkPadding;
  };
  // The wide limit is 792 whether or not the outline is wanted, and the outline floats only when
  // it is wanted below that limit. The padding stays 49 up to a column of 820, then grows by half
  // the excess: 1200 − 272 = 928, and 49 + (928 − 820) / 2 = 103.
  const Case cases[] = {
      {"exactly wide", 792, true, true, false, 272, 49},
      {"one short", 791, true, false, true, 0, 49},
      {"narrow, outline hidden", 791, false, false, false, 0, 49},
      {"820 without outline", 820, false, true, false, 0, 49},
      {"wider grows by half", 1000, false, true, false, 0, 139},
      {"reserved column counts", 1092, true, true, false, 272, 49},
      {"reserved, wider", 1200, true, true, false, 272, 103},
  };
  for (const Case& c : cases) {
    const FocusedThoughtLayout layout = focusedThoughtLayout({c.width, 600}, c.outline, true, {200, 32});
    EXPECT_EQ(layout.wide, c.wide) << c.name;
    EXPECT_EQ(layout.floatingOutline, c.floating) << c.name;
    EXPECT_EQ(layout.reservedOutlineWidth, c.reserved) << c.name;
    EXPECT_EQ(layout.linkPadding, c.linkPadding) << c.name;
    // A floating outline takes nothing from the column: at 791 the column is the full 791, while
    // at 792 the reserved 272 leaves 520.
    EXPECT_EQ(layout.column.width(), c.width - c.reserved) << c.name;
  }
}

TEST(FocusedThoughtLayout, TheEditorStartsBelowTheLinkOrAtTheTop) {
  const FocusedThoughtLayout linked = focusedThoughtLayout({900, 600}, false, true, {200, 32});
  EXPECT_EQ(linked.editorTopInset, 12);
  // The column is 900 wide with no outline, so the link starts at 49 + (900 − 820) / 2 = 89.
  EXPECT_EQ(linked.link, QRectF(89, 24, 200, 32));
  EXPECT_EQ(linked.editor.top(), 24 + 32 + 16);
  const FocusedThoughtLayout plain = focusedThoughtLayout({900, 600}, false, false);
  EXPECT_EQ(plain.editorTopInset, 36);
  EXPECT_EQ(plain.editor, QRectF(0, 0, 900, 600));
  EXPECT_TRUE(plain.link.isEmpty());
  // The panel: 240 wide, 16 from the corner, at most 480 and the page less 32.
  EXPECT_EQ(focusedThoughtLayout({900, 300}, true, false).outlinePanel, QRectF(644, 16, 240, 268));
  // 900 − 32 = 868 is over the limit, so the cap decides here, where on the page 300 high the
  // page's own height did.
  EXPECT_EQ(focusedThoughtLayout({900, 900}, true, false).outlinePanel.height(), 480);
}

// Gives each test a store read from a library file in its own temporary folder, with a clock that
// stands still unless moved. A test calls open() first, which fills in `store` and `plans`, and
// then either builds a FocusedThought on the store or calls showRoot() for the whole root view.
class FocusedThoughtTest : public ::testing::Test {
protected:
  void SetUp() override {
    testing::widgetApplication();
    ASSERT_TRUE(folder.isValid());
    preferences = std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.ini")));
  }

  // A library of three thoughts: "Plans" (blocks P1 and P2), an untitled one
  // with writing (U1), and an untitled empty one (E1); `focused` is shown.
  AppStore& open(const ContentRef& focused) {
    Archive archive;
    const Timestamp now = clock.now();
    plans = addThought(
        archive.collection, QStringLiteral("Plans"),
        {Block::make("P1", BlockKind::paragraph, "first"), Block::make("P2", BlockKind::paragraph, "second")}, now);
    // The thought is copied out, changed and set back under the same id. The find() result is used
    // unchecked because the thought was added just above.
    Thought titled = *archive.collection.thoughts.find(plans.rawID);
    titled.titleIsUserChosen = true;
    archive.collection.thoughts.set(plans.rawID, titled);
    addThought(archive.collection, QString(), {Block::make("U1", BlockKind::paragraph, "Loose words here")}, now);
    addThought(archive.collection, QString(), {Block::make("E1", BlockKind::paragraph, QString())}, now);
    archive.session = AppSession{focused, std::nullopt, false};
    const QString library = folder.filePath(QStringLiteral("library"));
    QDir().mkpath(library);
    {
      // The writer's scope ends before the library is read, so the store starts from what reached
      // the file and not from the archive in memory.
      LibraryDisk writer;
      // EXPECT and not ASSERT, as ASSERT returns without a value and this function has to return a
      // reference.
      EXPECT_TRUE(writer.write(archive, library + QStringLiteral("/collection.sqlite")));
    }
    store = AppStore::create(StoreEnvironment{disk, *preferences, clock, delays, neighbours},
                             LibraryOpening::read(library, disk, clock));
    return *store;
  }

  // Needs open() to have run, as it dereferences the store.
  void showRoot() {
    root = std::make_unique<RootView>(*store, AppearanceSettings{});
    root->resize(1120, 800);
    root->show();
    drain();
  }

  // Handling one event can post another, such as a layout request after a change, so a few passes
  // are made instead of one.
  static void drain() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // Members are destroyed from the last to the first: the root view goes before the store it was
  // built on, and the store before the neighbours, delayed calls, clock, disk and preferences it
  // was given. A new member has to keep to that order.
  QTemporaryDir folder;
  std::unique_ptr<Preferences> preferences;
  LibraryDisk disk;
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<RootView> root;
  ContentRef plans;
};

TEST_F(FocusedThoughtTest, TheLinkNamesTheThoughtThatHoldsTheBlock) {
  AppStore& s = open(ContentRef::block("P2"));
  // The three blocks cover the three names in turn: the title the user chose, the thought's own
  // words when it has no title, and a fixed name when it has neither.
  EXPECT_EQ(FocusedThought::sourceLinkText(s, ContentRef::block("P2")), u"In “Plans”"_qs);
  EXPECT_EQ(FocusedThought::sourceLinkText(s, ContentRef::block("U1")), u"In “Loose words here”"_qs);
  EXPECT_EQ(FocusedThought::sourceLinkText(s, ContentRef::block("E1")), u"In “Untitled thought”"_qs);
  // There is no link text for a whole thought, nor for a block that no thought holds.
  EXPECT_FALSE(FocusedThought::sourceLinkText(s, plans));
  EXPECT_FALSE(FocusedThought::sourceLinkText(s, ContentRef::block("nobody's")));
}

TEST_F(FocusedThoughtTest, ABlockShowsTheLinkAndFollowsItOnlyWhileAvailable) {
  AppStore& s = open(ContentRef::block("P2"));
  FocusedThought page(s, ContentRef::block("P2"), {}, nullptr);
  page.resize(900, 600);
  std::vector<std::pair<QString, ContentRef>> opened;
  // The callback only records what it is given, so the checks below see both the block and the
  // thought that holds it, and how often the link was followed.
  page.setOpenPassage([&](const QString& block, const ContentRef& writing) { opened.emplace_back(block, writing); });
  page.show();
  drain();
  ASSERT_FALSE(page.sourceLink()->isHidden());
  EXPECT_EQ(page.sourceLink()->text(), u"In “Plans”"_qs);
  // The page gives the link the same place as the layout worked out for a width of 900.
  EXPECT_EQ(page.sourceLink()->geometry().topLeft(), QPoint(89, 24));
  EXPECT_EQ(page.editor()->textView()->pageOptions().topInset, 12);
  EXPECT_EQ(page.editor()->textView()->editorText().string(), "second");

  page.sourceLink()->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front().first, "P2");
  EXPECT_EQ(opened.front().second, plans);

  // Once the block is in the Trash the link does nothing.
  Archive next = s.archive();
  // The block stays in its thought and is only marked as trashed. No events are drained before the
  // click, so the link cannot count on a later one to stop it working.
  next.collection.trashBlocks.set("P2", clock.now());
  s.setArchive(std::move(next));
  page.sourceLink()->click();
  EXPECT_EQ(opened.size(), 1u);
}

// The link takes the room its words need on a page that has it: the whole
// title shows, not one cut short by a part of a pixel.
TEST_F(FocusedThoughtTest, TheLinkShowsTheWholeTitleWhereThePageHasRoom) {
  AppStore& s = open(ContentRef::block("P2"));
  const QStringList titles = {QStringLiteral("Morning map paper mornings"), QStringLiteral("Plans"),
                              QStringLiteral("Tide tables for the long harbour walk in October, with the ferry times"),
                              QStringLiteral("illicit lilies: fill it"), QStringLiteral("WWW MMM")};
  FocusedThought page(s, ContentRef::block("P2"), {}, nullptr);
  // The link's padding here is 49 + (852 − 820) / 2 = 65, which leaves the longest title room to
  // show whole.
  page.resize(852, 600);
  page.show();
  for (const QString& title : titles) {
    Archive next = s.archive();
    Thought titled = *next.collection.thoughts.find(plans.rawID);
    titled.title = title;
    next.collection.thoughts.set(plans.rawID, titled);
    s.setArchive(std::move(next));
    // Both blocks are in the same thought, so going to P1 and back changes the page's writing
    // twice and ends on the same link with the new title.
    page.setRef(ContentRef::block("P1"));
    page.setRef(ContentRef::block("P2"));
    drain();
    const QString whole = QStringLiteral("In “") + title + QStringLiteral("”");
    ASSERT_EQ(page.sourceLink()->text(), whole);
    // The button's text() would be whole even if its painting were cut short, so the text actually
    // drawn is examined as well.
    const std::vector<testing::DrawnText> drawn = testing::drawnTexts(*page.sourceLink());
    ASSERT_EQ(drawn.size(), 1u) << title.toStdString();
    EXPECT_EQ(drawn.front().text, whole);
    EXPECT_FALSE(drawn.front().cut()) << title.toStdString();
  }
}

TEST_F(FocusedThoughtTest, AThoughtShowsNoLinkAndItsEditorStartsLower) {
  // `plans` has no value until open() has run, so the session starts on a thought with an empty id
  // and the page is given `plans` directly.
  AppStore& s = open(ContentRef::thought(QString()));
  FocusedThought page(s, plans, {}, nullptr);
  page.resize(900, 600);
  page.show();
  drain();
  EXPECT_TRUE(page.sourceLink()->isHidden());
  EXPECT_EQ(page.editor()->textView()->pageOptions().topInset, 36);
  EXPECT_EQ(page.editor()->textView()->geometry(), QRect(0, 0, 900, 600));
  EXPECT_EQ(page.editor()->textView()->editorText().string(), "first\nsecond");

  // A narrow page with the outline wanted: it floats, the editor is obscured,
  // and a click beside the panel closes it.
  s.updateInterface([](InterfaceState& ui) { ui.showEditorOutline = true; });
  // 700 is under the 792 limit, so the panel floats, starting at x = 700 − 16 − 240 = 444. The
  // click at x = 10 is well clear of it.
  page.resize(700, 600);
  page.refresh();
  EXPECT_TRUE(page.outlinePanel()->isVisible());
  EXPECT_TRUE(page.outlineDismissLayer()->isVisible());
  EXPECT_TRUE(page.editor()->textView()->accessibilityObscured());
  testing::click(page.outlineDismissLayer(), QPoint(10, 300));
  // The click is judged first by the flag in the store; the page is then refreshed to show that
  // the panel and the obscured state follow that flag.
  EXPECT_FALSE(s.interface().showEditorOutline);
  page.refresh();
  EXPECT_FALSE(page.outlinePanel()->isVisible());
  EXPECT_FALSE(page.editor()->textView()->accessibilityObscured());
}

TEST_F(FocusedThoughtTest, TheRootViewShowsTheFocusedWritingAndLetsItGo) {
  open(ContentRef::thought(QString()));
  {
    // The focus is set before the root view exists, so this checks what the view shows at first,
    // and the trashing further down checks how it follows a change.
    Archive next = store->archive();
    next.session.focused = plans;
    store->setArchive(std::move(next));
  }
  showRoot();
  ASSERT_EQ(root->currentPage(), RootPage::focusedThought);
  FocusedThought* page = root->focusedThought();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->editor()->textView()->editorText().string(), "first\nsecond");

  // The writing goes to the Trash while shown: the page changes and the
  // editor stops at once, writing nothing more.
  const Archive before = store->archive();
  {
    Archive next = store->archive();
    Thought trashed = *next.collection.thoughts.find(plans.rawID);
    trashed.trashed = clock.now();
    next.collection.thoughts.set(plans.rawID, trashed);
    store->setArchive(std::move(next));
  }
  // `page` is not used from here on, because the root view lets go of it and focusedThought()
  // becomes null.
  drain();
  EXPECT_NE(root->currentPage(), RootPage::focusedThought);
  EXPECT_EQ(root->focusedThought(), nullptr);
  // The snapshot was taken before the trashing, so an equal history means the editor recorded no
  // edit as it was taken down.
  EXPECT_EQ(store->archive().history, before.history);
}

} // namespace
} // namespace velmora

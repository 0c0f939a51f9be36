// The open thought's toolbar controls (outline toggle, "Referenced by" and
// its popover, exploring) and the outline panel, driven like a user.
#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/Popover.h"
#include "Velmora/library/views/ThoughtNavigationControls.h"
#include "Velmora/library/views/ThoughtOutline.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/store/EditorOutline.h"

#include "tests/Velmora/library/LibraryStoreFixture.h"

#include "core/model/BlockKind.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

namespace velmora::testing {
namespace {

// Starts from a fresh paragraph and changes only the kind and the text, so whatever else
// newEmptyParagraph sets up stays as an ordinary block has it.
Block headingOf(BlockKind kind, const QString& text) {
  Block block = newEmptyParagraph();
  block.kind = kind;
  block.text = text;
  return block;
}

// Tests work in a fixed order: thoughtOf and referTo write into the opening archive, makeStore()
// turns it into the store, and controlsFor() builds widgets over that store.
class ThoughtNavigationTest : public LibraryStoreFixture {
protected:
  // Qt needs its application object before the first QWidget is made, so it comes ahead of
  // everything else.
  void SetUp() override {
    widgetApplication();
    LibraryStoreFixture::SetUp();
  }
  // The controls are a child of the host and hold a reference to the store, so they go while the
  // fixture's store is still there.
  void TearDown() override {
    host.reset();
    LibraryStoreFixture::TearDown();
  }
  // A thought of these blocks.
  ContentRef thoughtOf(const QString& title, std::vector<Block> blocks) {
    return addThought(opening.archive.collection, title, std::move(blocks), clock.now());
  }
  // `count` thoughts named "Source n" whose first block links to `target`.
  void referTo(const ContentRef& target, int count) {
    // Titles count from 0 in each call: referTo(target, 2) gives "Source 0" and "Source 1", and a
    // second call for another target starts again at "Source 0". The connection names the target
    // first, then the source, then the source's block holding the link, which is the place a
    // reference row leads to.
    for (int i = 0; i < count; ++i) {
      const ContentRef source = addThoughtOf(QStringLiteral("Source %1").arg(i), {QStringLiteral("see it")});
      Connection connection{target, source, false, std::vector<QString>{blockOf(source, 0)}};
      opening.archive.collection.connections.set(connection.id(), connection);
    }
  }
  // The store must exist already, since it is dereferenced here. The returned controls belong to
  // the new host, so the reference lasts until the next call or TearDown.
  ThoughtNavigationControls& controlsFor(const ContentRef& ref) {
    host = std::make_unique<QWidget>();
    host->resize(600, 80);
    auto* controls = new ThoughtNavigationControls(*store, Appearance::light, host.get());
    controls->setOpenReference([this](const QString& blockID, const ContentRef& writing) {
      openedReferences.emplace_back(blockID, writing);
      // Whether the popover was still up can only be seen from inside the callback; by the time
      // the test looks, it is gone either way.
      popoverShownAtOpen = controls_ && controls_->popover();
    });
    controls_ = controls;
    controls->setContent(ref);
    host->show();
    drainEvents();
    return *controls;
  }

  std::unique_ptr<QWidget> host;
  // Not owned: the host deletes it as its child. The callback above reads it, which is why it is a
  // member and not a local.
  ThoughtNavigationControls* controls_ = nullptr;
  std::vector<std::pair<QString, ContentRef>> openedReferences;
  // Starts true, so a test expecting false also fails when the callback never ran.
  bool popoverShownAtOpen = true;
};

TEST_F(ThoughtNavigationTest, TheOutlineButtonNeedsHeadingsOrAShownOutline) {
  const ContentRef plain = thoughtOf(QStringLiteral("Plain"), {paragraphOf(QStringLiteral("text"))});
  makeStore();
  ThoughtNavigationControls& controls = controlsFor(plain);
  EXPECT_TRUE(controls.isVisible());
  EXPECT_FALSE(controls.outlineButton()->isVisible());
  EXPECT_FALSE(controls.referencesButton()->isVisible()) << "no references, no button";
  EXPECT_TRUE(controls.exploreButton()->isVisible());
  // Sets the flag alone: the thought still has no headings, so the shown outline is the one reason
  // left for the button to appear.
  store->updateInterface([](InterfaceState& ui) { ui.showEditorOutline = true; });
  drainEvents();
  EXPECT_TRUE(controls.outlineButton()->isVisible()) << "so the outline can still be hidden";
  QTest::mouseClick(controls.outlineButton(), Qt::LeftButton);
  drainEvents();
  // The click goes through the store, and with the outline hidden neither reason for the button
  // holds, so it disappears again.
  EXPECT_FALSE(store->interface().showEditorOutline);
  EXPECT_FALSE(controls.outlineButton()->isVisible());
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  // No events are drained first: the controls have to take in the change during updateInterface
  // itself.
  EXPECT_FALSE(controls.isEnabled()) << "covered by the search";
}

TEST_F(ThoughtNavigationTest, ReferencesHelpCountsThem) {
  // One reference has a wording without a number; from there on the count is part of the text.
  // Both are asked of the class directly, before there is a store.
  EXPECT_EQ(ThoughtNavigationControls::referencesHelp(1), QStringLiteral("See where this thought is referenced"));
  EXPECT_EQ(ThoughtNavigationControls::referencesHelp(12), QStringLiteral("See 12 references to this thought"));
  // The heading gives this thought its outline button, so here both buttons show together.
  const ContentRef target = thoughtOf(QStringLiteral("Target"), {headingOf(BlockKind::heading1, QStringLiteral("H"))});
  referTo(target, 12);
  makeStore();
  ThoughtNavigationControls& controls = controlsFor(target);
  EXPECT_TRUE(controls.outlineButton()->isVisible());
  ASSERT_TRUE(controls.referencesButton()->isVisible());
  EXPECT_EQ(controls.referencesButton()->toolTip(), QStringLiteral("See 12 references to this thought"));
}

TEST_F(ThoughtNavigationTest, ThePopoverOpensTheHighlightedPlaceNotAlignedToTopAndGivesTheEditorItsKeys) {
  const ContentRef target = thoughtOf(QStringLiteral("Target"), {paragraphOf(QStringLiteral("body"))});
  referTo(target, 2);
  makeStore();
  ThoughtNavigationControls& controls = controlsFor(target);
  QTest::mouseClick(controls.referencesButton(), Qt::LeftButton);
  drainEvents();
  ASSERT_TRUE(controls.popover());
  EXPECT_TRUE(controls.popover()->isVisible());
  ASSERT_TRUE(controls.referenceSelection().id.has_value()) << "the first reference is highlighted";
  const QString first = *controls.referenceSelection().id;
  controls.popoverKeys()->move(-1);
  // Moving up from the first row neither wraps to the last nor clears the highlight.
  EXPECT_EQ(controls.referenceSelection().id, first) << "Up on the first keeps it";
  // With two references the highlight goes from row 0 to 1 and then stays on 1. A list that
  // wrapped would be back on row 0, and the check that the last differs from the first would fail.
  controls.popoverKeys()->move(1);
  controls.popoverKeys()->move(1);
  const QString last = *controls.referenceSelection().id;
  EXPECT_NE(last, first);
  EXPECT_EQ(controls.popoverKeys()->selectedLabel(), QStringLiteral("Source 1, see it"));
  // The token matters only as something that changes: a different value after choosing means the
  // editor was asked to take the focus back.
  const QString tokenBefore = store->interface().editorFocusToken;
  controls.popoverKeys()->choose();
  drainEvents();
  ASSERT_EQ(openedReferences.size(), 1u);
  EXPECT_EQ(openedReferences[0].first, last);
  EXPECT_FALSE(popoverShownAtOpen) << "closed before the place opens";
  EXPECT_NE(store->interface().editorFocusToken, tokenBefore);
  EXPECT_FALSE(controls.presentation().isPresented());
}

// Keys as Qt delivers them: to the window the pop-over is drawn in, then to
// its focus.
TEST_F(ThoughtNavigationTest, TabAndTheArrowsMoveThroughThePopoversPlacesAsTheWindowDeliversThem) {
  // Four references leave room to go down to the last place and all the way back without touching
  // either end's limit.
  const ContentRef target = thoughtOf(QStringLiteral("Target"), {paragraphOf(QStringLiteral("body"))});
  referTo(target, 4);
  makeStore();
  ThoughtNavigationControls& controls = controlsFor(target);
  QTest::mouseClick(controls.referencesButton(), Qt::LeftButton);
  drainEvents();
  ASSERT_TRUE(controls.popover());
  EXPECT_FALSE(controls.popover()->isWindow()) << "drawn in the window";
  // The popover is not a window of its own, so this is the host's window handle. Sending keys
  // there, not to a widget, leaves it to Qt to find the receiver by focus, as with real typing.
  QWindow* popup = controls.popover()->window()->windowHandle();
  ASSERT_TRUE(popup);
  // The places top to bottom, by their rows.
  QList<QAbstractButton*> rows;
  for (QAbstractButton* row : controls.popover()->findChildren<QAbstractButton*>())
    if (row->objectName().startsWith(QStringLiteral("reference-"))) rows << row;
  // findChildren promises nothing about the order on screen, so the rows are sorted by their top
  // edge, measured in the popover's own coordinates.
  std::ranges::sort(rows, {}, [&](QAbstractButton* row) { return row->mapTo(controls.popover(), QPoint()).y(); });
  std::vector<QString> places;
  // What follows the prefix in a row's object name is the id the selection uses, so the two can be
  // compared directly.
  for (QAbstractButton* row : rows) places.push_back(row->objectName().mid(QStringLiteral("reference-").size()));
  ASSERT_EQ(places.size(), 4u);
  ASSERT_EQ(controls.referenceSelection().id, places[0]);
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::size_t lands;
  };
  // Each step starts where the one before ended: from place 0 the presses land on 1, 2, 3, 2, 1
  // and 0. Going back by Tab is tried in two forms, as Key_Backtab and as Key_Tab with Shift,
  // since a key event may carry either.
  for (const Press& press : {Press{Qt::Key_Down, Qt::NoModifier, 1}, Press{Qt::Key_Tab, Qt::NoModifier, 2},
                             Press{Qt::Key_Down, Qt::NoModifier, 3}, Press{Qt::Key_Backtab, Qt::ShiftModifier, 2},
                             Press{Qt::Key_Tab, Qt::ShiftModifier, 1}, Press{Qt::Key_Up, Qt::NoModifier, 0}}) {
    QTest::keyClick(popup, press.key, press.modifiers);
    drainEvents();
    // Stops the test here if a key closed the popover, since the next steps need it open.
    ASSERT_TRUE(controls.popover()) << "key " << press.key;
    EXPECT_EQ(controls.referenceSelection().id, places[press.lands]) << "key " << press.key;
    // Tab would normally carry the focus to another widget; here it has to move the highlight and
    // leave the focus alone.
    EXPECT_EQ(QApplication::focusWidget(), controls.popoverKeys()) << "the keys stay with the list";
  }
  QTest::keyClick(popup, Qt::Key_Escape);
  drainEvents();
  EXPECT_FALSE(controls.presentation().isPresented());
}

TEST_F(ThoughtNavigationTest, ThePopoverStaysInsideTheWindowBesideItsEdge) {
  const ContentRef target = thoughtOf(QStringLiteral("Target"), {paragraphOf(QStringLiteral("body"))});
  referTo(target, 3);
  makeStore();
  ThoughtNavigationControls& controls = controlsFor(target);
  // The controls at the window's right edge, as in the toolbar.
  host->resize(600, 500);
  // The controls shrink to their natural width first, so the move puts their right edge exactly on
  // the window's. A popover simply hung under the button could then run out of the window.
  controls.adjustSize();
  controls.move(host->width() - controls.width(), 0);
  drainEvents();
  QTest::mouseClick(controls.referencesButton(), Qt::LeftButton);
  drainEvents();
  ASSERT_TRUE(controls.popover());
  ASSERT_EQ(controls.popover()->parentWidget(), host.get()) << "drawn in the window";
  const QRect window(QPoint(0, 0), host->size());
  // In a window of 600 by 500 the popover may cover x from 8 to 591 and y from 8 to 491: a margin
  // of 8 on every side.
  EXPECT_TRUE(window.adjusted(8, 8, -8, -8).contains(controls.popover()->geometry()));
  // Mapped to the host because the popover's geometry is in its parent's coordinates, and the host
  // is that parent.
  const QRect button(controls.referencesButton()->mapTo(host.get(), QPoint(0, 0)), controls.referencesButton()->size());
  EXPECT_GT(controls.popover()->geometry().top(), button.bottom()) << "below the button";
}

// A row shows its title on one line and at most three whole lines of the
// excerpt, the last ending in "…", smaller and in the secondary colour: never
// lines cut through at the top or bottom.
TEST_F(ThoughtNavigationTest, AReferenceRowElidesItsExcerptAfterThreeLinesInTheSecondaryColour) {
  const ContentRef target = thoughtOf(QStringLiteral("Target"), {paragraphOf(QStringLiteral("body"))});
  QString words;
  // Sixty numbered words in a single paragraph, far more than three lines of the popover hold, so
  // the excerpt has to be cut.
  for (int i = 0; i < 60; ++i) words += QStringLiteral("harbour%1 ").arg(i);
  const ContentRef source = addThoughtOf(QStringLiteral("A source whose title is far too long to fit on one line of "
                                                        "the popover at all"),
                                         {words.trimmed()});
  Connection connection{target, source, false, std::vector<QString>{blockOf(source, 0)}};
  opening.archive.collection.connections.set(connection.id(), connection);
  makeStore();
  ThoughtNavigationControls& controls = controlsFor(target);
  host->resize(600, 500);
  drainEvents();
  QTest::mouseClick(controls.referencesButton(), Qt::LeftButton);
  drainEvents();
  ASSERT_TRUE(controls.popover());
  auto* list = controls.popover()->findChild<QScrollArea*>(QStringLiteral("references-list"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->viewport()->height(), list->widget()->height()) << "the one row shows whole, unscrolled";
  auto* title = controls.popover()->findChild<QLabel*>(QStringLiteral("reference-title"));
  auto* excerpt = controls.popover()->findChild<QLabel*>(QStringLiteral("reference-excerpt"));
  ASSERT_TRUE(title && excerpt);
  EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
  // A QLabel does not shorten its text by itself, so the text set on it must already be the
  // shortened one and fit the label's width.
  EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width());
  EXPECT_EQ(excerpt->font().pixelSize(), 12);
  EXPECT_EQ(excerpt->font().weight(), QFont::Normal);
  EXPECT_TRUE(excerpt->text().endsWith(QChar(0x2026))) << excerpt->text().toStdString();
  {
    const QImage image = controls.popover()->grab().toImage();
    // Finds the ink a label was painted with: edges of letters blend into the background, so the
    // darkest grey in its area comes closest to the real colour. 0 is black and 255 white.
    const auto darkest = [&](QWidget* w) {
      const QRect area(w->mapTo(controls.popover(), QPoint(0, 0)), w->size());
      int least = 255;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
      return least;
    };
    // As painted: a row is a button, whose children draw in its button ink
    // unless told otherwise.
    EXPECT_GT(darkest(excerpt), darkest(title) + 30) << "the excerpt in the secondary ink";
    // A title drawn in plain black would come out near 0 and fail.
    EXPECT_GT(darkest(title), 30) << "the title in the controls' ink";
  }
  const QRect room = excerpt->contentsRect();
  // Lays the shown text out again in the label's width, to learn the height its wrapped lines
  // really take.
  const QRect needed =
      excerpt->fontMetrics().boundingRect(room, int(Qt::TextWordWrap | Qt::AlignLeft), excerpt->text());
  EXPECT_LE(needed.height(), room.height()) << "every shown line whole";
  EXPECT_LE(needed.height(), 3 * excerpt->fontMetrics().lineSpacing() + 1) << "three lines at most";
  // Counts bare line heights, since no spacing is needed after the last line. If a line were 15
  // high and the spacing 16, the text would have to measure 45 to 49: two lines (about 31) would
  // be too few and four (about 63) too many.
  EXPECT_GE(needed.height(), 3 * excerpt->fontMetrics().height()) << "the room of three lines is used";
}

TEST_F(ThoughtNavigationTest, FocusingOtherWritingForgetsThePopover) {
  const ContentRef target = thoughtOf(QStringLiteral("Target"), {paragraphOf(QStringLiteral("body"))});
  const ContentRef other = thoughtOf(QStringLiteral("Other"), {paragraphOf(QStringLiteral("body"))});
  referTo(target, 1);
  // The other thought has a reference too, so the popover cannot close merely because there is
  // nothing to list.
  referTo(other, 1);
  makeStore();
  ThoughtNavigationControls& controls = controlsFor(target);
  QTest::mouseClick(controls.referencesButton(), Qt::LeftButton);
  drainEvents();
  ASSERT_TRUE(controls.presentation().isPresented());
  controls.setContent(other);
  drainEvents();
  EXPECT_FALSE(controls.presentation().isPresented());
  // The highlight goes with the popover; its id named a reference to the thought left behind.
  EXPECT_FALSE(controls.referenceSelection().id.has_value());
}

TEST(ThoughtOutlineHeight, TheListFitsItsHeadingsWithinTheArea) {
  struct Case {
    double maximum, content, list;
  };
  // The cases agree with min(content, max(32, maximum - 88)). 480 leaves 392 for a long list, and
  // 100 would leave 12 but is raised to 32. Content of 50 or 20 that fits keeps its own height,
  // even where the maximum is just 60.
  for (const Case& c : {Case{480, 1000, 392}, Case{100, 1000, 32}, Case{480, 50, 50}, Case{60, 20, 20}})
    EXPECT_EQ(ThoughtOutline::listHeight(c.maximum, c.content), c.list) << c.maximum << " " << c.content;
}

// Builds on the navigation fixture for its blocks and store, but shows a whole page in place of
// the bare controls. The page's width decides how the outline behaves: the tests use 1000 for a
// wide area and 700 for a narrow one.
class ThoughtOutlineTest : public ThoughtNavigationTest {
protected:
  // The focused page of a thought of four headings and text between them.
  FocusedThought& pageOf(int width) {
    thought = thoughtOf(QStringLiteral("Outlined"),
                        {headingOf(BlockKind::heading1, QStringLiteral("One")), paragraphOf(QStringLiteral("a")),
                         headingOf(BlockKind::heading2, QStringLiteral("Two")),
                         headingOf(BlockKind::heading3, QStringLiteral("Three")),
                         headingOf(BlockKind::heading1, QStringLiteral("Four"))});
    // The store is made here, so a test that wants more writing has to add it before calling
    // pageOf.
    makeStore();
    page = std::make_unique<FocusedThought>(*store, thought, AppearanceSettings{}, nullptr);
    page->setJumpToHeading([this](const QString& id, const ContentRef&) { jumps.push_back(id); });
    page->resize(width, 700);
    page->show();
    drainEvents();
    return *page;
  }
  void TearDown() override {
    // The page refers to the store, so it goes before the base fixture is torn down.
    page.reset();
    ThoughtNavigationTest::TearDown();
  }
  // The index counts headings, not blocks, and runs from 0 to 3. Block 1 is the paragraph between
  // "One" and "Two", so headingID(1) is block 2.
  QString headingID(std::size_t index) const {
    const std::vector<QString>& blocks = store->archive().collection.thoughts.find(thought.rawID)->blocks;
    const std::size_t positions[] = {0, 2, 3, 4};
    return blocks[positions[index]];
  }

  ContentRef thought;
  std::unique_ptr<FocusedThought> page;
  std::vector<QString> jumps;
};

TEST_F(ThoughtOutlineTest, OpenedByTheToggleItFollowsTheKeyboardAndJumpsToTheTop) {
  FocusedThought& shown = pageOf(1000);
  // The toggle also asks for the keyboard focus, unlike setting showEditorOutline directly, and
  // the keyboard checks below depend on that.
  toggleEditorOutline(*store);
  page->refresh();
  drainEvents();
  ThoughtOutline& outline = *shown.outlinePanel();
  ASSERT_TRUE(outline.isVisible());
  EXPECT_FALSE(outline.transient());
  EXPECT_TRUE(outline.keyboardSelectionActive()) << "opened with a focus request";
  EXPECT_EQ(outline.selection().id, headingID(0)) << "no caret heading: the first";
  EXPECT_EQ(outline.footer()->text(), QStringLiteral("↑↓ choose · Return jump · Esc close"));
  // Six steps over four headings: the selection reaches index 3 after three and stays there for
  // the rest.
  for (int i = 0; i < 6; ++i) outline.keys()->move(1);
  EXPECT_EQ(outline.selection().id, headingID(3)) << "Down on the last keeps it";
  EXPECT_EQ(outline.keys()->selectedLabel(), QStringLiteral("Heading 1: Four"));
  outline.keys()->choose();
  drainEvents();
  EXPECT_EQ(jumps, std::vector<QString>{headingID(3)});
  EXPECT_TRUE(store->interface().showEditorOutline) << "the docked outline stays after a jump";
  // Choosing ends the keyboard use, which brings back the short footer and lets the caret move the
  // mark again further down.
  EXPECT_FALSE(outline.keyboardSelectionActive());
  EXPECT_EQ(outline.footer()->text(), QStringLiteral("Ctrl+Shift+O close"));
  // Rows are indented by depth: "Three" sits under "Two" under "One".
  auto* three = outline.row(headingID(2));
  ASSERT_TRUE(three);
  EXPECT_EQ(three->accessibleName(), QStringLiteral("Heading 3: Three"));
  // The caret's heading is the current section.
  publishCurrentHeading(*store, thought, headingID(1));
  drainEvents();
  EXPECT_EQ(outline.row(headingID(1))->accessibleDescription(), QStringLiteral("Current section"));
  // The mark was on "Four" after the jump and now follows the caret to "Two".
  EXPECT_EQ(outline.selection().id, headingID(1)) << "without keyboard use the caret moves the mark";
}

TEST_F(ThoughtOutlineTest, APanelHeightFollowsTheListAndIgnoresTinyReports) {
  FocusedThought& shown = pageOf(1000);
  toggleEditorOutline(*store);
  page->refresh();
  drainEvents();
  ThoughtOutline& outline = *shown.outlinePanel();
  const double accepted = outline.contentHeight();
  outline.reportContentHeight(0);
  // Less than half a pixel more is not taken as a new height, nor is the zero before it.
  outline.reportContentHeight(accepted + 0.4);
  EXPECT_EQ(outline.contentHeight(), accepted);
  EXPECT_LE(outline.height(), 480);
  // The page is 700 high; less 32 that is 668, which is over 480, so the list is measured against
  // 480.
  EXPECT_EQ(outline.list()->height(),
            static_cast<int>(ThoughtOutline::listHeight(700 - 32 > 480 ? 480 : 668, accepted)));
}

TEST_F(ThoughtOutlineTest, ANarrowAreaClosesAnOutlineShownWithoutAFocusRequest) {
  pageOf(700);
  // Shows the outline with no focus request, so nothing marks it as in use by the keyboard. On a
  // page 700 wide the refresh then clears the flag in the store itself.
  store->updateInterface([](InterfaceState& ui) { ui.showEditorOutline = true; });
  page->refresh();
  drainEvents();
  EXPECT_FALSE(store->interface().showEditorOutline);
}

TEST_F(ThoughtOutlineTest, NarrowingWhileTheKeyboardIsInUseKeepsItFloating) {
  FocusedThought& shown = pageOf(1000);
  toggleEditorOutline(*store);
  page->refresh();
  drainEvents();
  ASSERT_TRUE(shown.outlinePanel()->keyboardSelectionActive());
  shown.outlinePanel()->keys()->move(1);
  // No refresh follows: the resize alone has to turn the docked outline into a floating one, and
  // the keyboard use keeps it from being closed.
  page->resize(700, 700);
  drainEvents();
  EXPECT_TRUE(store->interface().showEditorOutline);
  EXPECT_TRUE(shown.outlinePanel()->transient());
}

TEST_F(ThoughtOutlineTest, WithoutHeadingsItInvitesThem) {
  const ContentRef plain = thoughtOf(QStringLiteral("Plain"), {paragraphOf(QStringLiteral("text"))});
  makeStore();
  page = std::make_unique<FocusedThought>(*store, plain, AppearanceSettings{}, nullptr);
  page->resize(1000, 700);
  page->show();
  toggleEditorOutline(*store);
  page->refresh();
  drainEvents();
  ThoughtOutline& outline = *page->outlinePanel();
  EXPECT_TRUE(outline.emptyText()->isVisible());
  EXPECT_FALSE(outline.list()->isVisible());
  // With no headings there is nothing to choose or jump to, so the footer leaves those keys out.
  EXPECT_EQ(outline.footer()->text(), QStringLiteral("Ctrl+Shift+O close")) << "even with the keyboard in use";

  // Increased contrast edges the panel; nothing else changes.
  EXPECT_FALSE(outline.increasedContrast());
  // The picture and size are taken now because replacing the page below destroys this panel, and
  // the reference to it with it.
  const QImage plainPanel = outline.grab().toImage();
  const QSize plainSize = outline.size();
  // The same store serves the new page, so the outline is still switched on and only the
  // appearance differs.
  page = std::make_unique<FocusedThought>(*store, plain, AppearanceSettings{Appearance::light, true, false}, nullptr);
  page->resize(1000, 700);
  page->show();
  page->refresh();
  drainEvents();
  ThoughtOutline& edged = *page->outlinePanel();
  EXPECT_TRUE(edged.increasedContrast());
  // Equal sizes make the same pixel position comparable in both pictures.
  ASSERT_EQ(edged.size(), plainSize);
  const QImage edgedPanel = edged.grab().toImage();
  const int middle = edgedPanel.height() / 2;
  // One pixel in from the left side at half height, where the edge is drawn and the corners and
  // text are out of the way.
  EXPECT_NE(edgedPanel.pixel(1, middle), plainPanel.pixel(1, middle));
}

} // namespace
} // namespace velmora::testing

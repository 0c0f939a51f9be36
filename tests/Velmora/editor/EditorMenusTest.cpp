// The editor's context menu and the validation of its commands in the main
// menu, in the real text view (offscreen).
#include "ClipboardTestSupport.h"
#include "tests/support/EventLoop.h"
#include "tests/support/NestedLoopWatch.h"

#include "Velmora/editor/EditorMenus.h"
#include "Velmora/editor/input/EditorInput.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Separators come back as "—", so one list comparison checks the titles, their order and their
// grouping at once.
QStringList menuTitles(const QMenu& menu) {
  QStringList titles;
  for (const QAction* item : menu.actions()) titles.push_back(item->isSeparator() ? QStringLiteral("—") : item->text());
  return titles;
}

// The first item whose text matches exactly, or null. The tests that dereference the result
// directly count on the item being there; those that check for null first stop with a readable
// failure.
QAction* menuItem(const QMenu& menu, const QString& title) {
  for (QAction* item : menu.actions())
    if (item->text() == title) return item;
  return nullptr;
}

// A point of the viewport over the character at `at`.
QPoint pointOver(LiveEditor& live, qsizetype at) {
  // `at` counts in the editor's text, while QTextCursor counts in the document, so the position is
  // translated before the cursor is set.
  QTextCursor cursor(live.view()->document());
  cursor.setPosition(live.view()->editorText().documentPosition(at));
  const QRect caret = live.view()->cursorRect(cursor);
  // The caret rectangle stands at the leading edge of the character, in viewport coordinates.
  // Three pixels to the right the point falls on the character itself and not on the boundary with
  // the one before it.
  return QPoint(caret.center().x() + 3, caret.center().y());
}

// `start` and `length` count characters within the block's own text: in "see docs now" the pair 4,
// 4 covers "docs".
TextMark linkMark(std::int64_t start, std::int64_t length, const QString& address) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  mark.link = address;
  return mark;
}

// The items expected in every text menu, in menu order. Tests compare against the whole list, so
// an extra, missing or moved item fails them.
const QStringList kEditingItems{"Cut", "Copy", "Copy as Markdown", "Paste", "—", "Select All", "Paste as Plain Text"};

TEST(EditorMenus, TheContextMenuOfPlainText) {
  LiveEditor live({paragraph("A", "Some text here"), paragraph("B", "")});
  ClipboardNeighbours neighbours;
  live.open(std::nullopt, neighbours);
  // The caret stands in block A, yet the menu below the writing must not offer block actions: the
  // block is taken from the clicked point, not from the caret.
  live.caretAt(2);

  // Below the writing: no block, no selection, nothing more.
  std::unique_ptr<QMenu> below = live.view()->menus().contextMenu(QPoint(300, 690));
  EXPECT_EQ(menuTitles(*below), kEditingItems);
  EXPECT_FALSE(menuItem(*below, "Copy as Markdown")->isEnabled()) << "nothing is selected";

  // Over a block, with a selection: a link can be added, the block's actions open.
  live.coordinator().setSelectedRange({5, 4});
  std::unique_ptr<QMenu> over = live.view()->menus().contextMenu(pointOver(live, 1));
  QStringList expected = kEditingItems;
  expected << "—"
           << "Add link…"
           << "—"
           << "Block actions…";
  EXPECT_EQ(menuTitles(*over), expected);
  EXPECT_TRUE(menuItem(*over, "Copy as Markdown")->isEnabled());
  menuItem(*over, "Block actions…")->trigger();
  // An assertion and not an expectation, as the next lines index the first entry and must not run
  // on an empty list.
  ASSERT_EQ(neighbours.palettes.size(), 1u);
  EXPECT_EQ(neighbours.palettes[0].blockID, "A");
  EXPECT_EQ(neighbours.palettes[0].page, EditorCommandPage::actions);
}

// The context menu opens and the view's handler is over: no loop of its own
// runs inside it. Chosen, an item acts on the view; the editor closed while
// the menu is open takes the menu with it.
TEST(EditorMenus, TheContextMenuOpensWithoutALoopOfItsOwnAndGoesWithTheEditor) {
  LiveEditor live({paragraph("A", "Some text here")});
  live.open();
  live.caretAt(2);
  const auto openMenu = [&]() -> QPointer<QMenu> {
    // The watch spans the sending of the event and is asked right after it, while the menu is
    // still open.
    NestedLoopWatch watch;
    QWidget* viewport = live.view()->viewport();
    const QPoint at = pointOver(live, 1);
    // The event carries the same point twice, local to the viewport and global.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    EXPECT_FALSE(watch.closedInside()) << "the menu ran a loop of its own inside the view's handler";
    // The handler hands no menu back, so it is picked up as the active popup. The QPointer turns
    // null when the menu is destroyed, which is how the test later sees it go.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };

  QPointer<QMenu> menu = openMenu();
  ASSERT_TRUE(menu);
  QAction* selectAll = menuItem(*menu, "Select All");
  ASSERT_NE(selectAll, nullptr);
  // Return chooses the active item, so one has to be made active before the key is sent.
  menu->setActiveAction(selectAll);
  QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(menu.data(), &returnKey);
  // "Some text here" has 14 characters, so the whole text is {0, 14}.
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{0, 14}));
  // The menu need not be gone as soon as the key is handled, so the event loop gets turns until
  // the pointer clears.
  EXPECT_TRUE(spinUntil([&] { return menu.isNull(); })) << "the closed menu stays";

  menu = openMenu();
  ASSERT_TRUE(menu);
  // The editor is destroyed with the menu still open. The test holds just a QPointer, which owns
  // nothing, so the menu has to be taken down from the editor's side.
  live.editor.reset();
  EXPECT_TRUE(spinUntil([&] { return menu.isNull(); })) << "the menu outlives its editor";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(EditorMenus, ASelectionHoldingPlainLinksOffersTheirTitles) {
  LiveEditor live(
      {Block::make("A", BlockKind::paragraph, "see docs now", {linkMark(4, 4, "https://example.com/docs")})});
  live.open();
  // The twelve characters are the whole of "see docs now", with the link inside. The menu is asked
  // for below the writing, so the title item can come from the selection alone and not from a link
  // under the pointer.
  live.coordinator().setSelectedRange({0, 12});
  std::unique_ptr<QMenu> menu = live.view()->menus().contextMenu(QPoint(300, 690));
  const QStringList titles = menuTitles(*menu);
  ASSERT_GE(titles.size(), 2);
  EXPECT_EQ(titles.mid(titles.size() - 3), (QStringList{"—", "Add link…", "Show link titles"}));
}

TEST(EditorMenus, OnALinkItsItemsLeadTheMenu) {
  LiveEditor live(
      {Block::make("A", BlockKind::paragraph, "see docs now", {linkMark(4, 4, "https://example.com/docs")})});
  live.open();
  // The caret is kept off the link, at 0, while the point is over character 5, the "o" of "docs".
  // The link items therefore follow the point.
  live.caretAt(0);
  std::unique_ptr<QMenu> menu = live.view()->menus().contextMenu(pointOver(live, 5));
  const QStringList titles = menuTitles(*menu);
  EXPECT_EQ(titles.mid(0, 6),
            (QStringList{"Open link", "Edit link…", "Copy link", "Show link title", "Remove link", "—"}));
  // Five link items and one separator make six entries, so the ordinary editing items begin at
  // index 6.
  EXPECT_EQ(titles.mid(6, kEditingItems.size()), kEditingItems);
  // Building the menu also records the link's range with the pointer input, where command
  // validation can find it while the caret is elsewhere.
  EXPECT_EQ(live.view()->input().pointer().contextLinkRange(), (TextRange{4, 4}));

  menuItem(*menu, "Copy link")->trigger();
  EXPECT_EQ(clipboardData()->text(), "https://example.com/docs");
}

TEST(EditorMenus, OpenInVelmoraOpensTheThoughtThroughTheStoresLinks) {
  LiveEditor live({paragraph("A", "see this and that")});
  live.open();
  // One link back to this thought, one to a thought the library lacks.
  const QString here = QStringLiteral("velmora://thought/") + live.thought.rawID;
  const QString missing = QStringLiteral("velmora://thought/6F9619FF-8B86-4011-B42D-00C04FC964FE");
  // The archive is replaced after opening. In "see this and that" the marks cover "this" (4 to 7)
  // and "that" (13 to 16).
  Archive linked = live.store->archive();
  linked.collection.blocks.set("A", Block::make("A", BlockKind::paragraph, "see this and that",
                                                {linkMark(4, 4, here), linkMark(13, 4, missing)}));
  live.store->setArchive(linked);
  live.settle();
  // The log is emptied so that the entry looked for below can come only from what the menu does.
  live.library.neighbours.clear();

  std::unique_ptr<QMenu> menu = live.view()->menus().contextMenu(pointOver(live, 5));
  ASSERT_NE(menuItem(*menu, "Open in Velmora"), nullptr);
  menuItem(*menu, "Open in Velmora")->trigger();
  EXPECT_TRUE(live.library.neighbours.logged("content.open " + live.thought.id().toStdString() + " reading"));

  // Character 14 lies in "that", whose thought is not in the library. Its item reads "Open link",
  // and choosing it leaves a notice.
  menu = live.view()->menus().contextMenu(pointOver(live, 14));
  ASSERT_NE(menuItem(*menu, "Open link"), nullptr);
  menuItem(*menu, "Open link")->trigger();
  EXPECT_EQ(live.store->interface().notice, QStringLiteral("That thought isn’t available in this library."));
}

TEST(EditorMenus, OnALinkChipTheAddressCanBeShown) {
  TextMark chip;
  // A chip takes up a single character, U+FFFC, here at index 4. Its address and title sit in
  // `linkMention`, and `link` stays unset.
  chip.start = 4;
  chip.length = 1;
  chip.linkMention = LinkMention{QStringLiteral("https://example.com/page"), QStringLiteral("Page")};
  LiveEditor live({Block::make("A", BlockKind::paragraph, u"see \uFFFC now"_qs, {chip})});
  live.open();
  std::unique_ptr<QMenu> menu = live.view()->menus().contextMenu(pointOver(live, 4));
  const QStringList titles = menuTitles(*menu);
  // The choice is the reverse of a plain link's: a chip offers its address, a plain link its
  // title.
  EXPECT_TRUE(titles.contains("Show URL"));
  EXPECT_FALSE(titles.contains("Show link title"));
}

TEST(EditorMenus, NoLinkItemsWhileTheSelectionTouchesCode) {
  LiveEditor live({paragraph("A", "text"), Block::make("C", BlockKind::code, "let x")});
  live.open();
  // The range runs from 2 up to 7, past the four characters of "text" and into the code block.
  // Touching code in part is enough to drop "Add link…".
  live.coordinator().setSelectedRange({2, 5});
  std::unique_ptr<QMenu> menu = live.view()->menus().contextMenu(QPoint(300, 690));
  EXPECT_EQ(menuTitles(*menu), kEditingItems);
}

TEST(EditorMenus, SeparatorsNeitherLeadNorTrailNorRepeat) {
  QMenu menu;
  menu.addSeparator();
  menu.addAction(QStringLiteral("One"));
  menu.addSeparator();
  menu.addSeparator();
  menu.addAction(QStringLiteral("Two"));
  menu.addSeparator();
  EditorMenus::trimTextContextMenu(menu);
  // The menu is trimmed in place, and six entries become three: the leading and trailing
  // separators go, and the pair in the middle becomes one.
  EXPECT_EQ(menuTitles(menu), (QStringList{"One", "—", "Two"}));
}

TEST(EditorMenus, ValidationOfTheEditorsCommands) {
  LiveEditor live({Block::make("A", BlockKind::paragraph, "see docs now", {linkMark(4, 4, "https://example.com/docs")}),
                   Block::make("C", BlockKind::code, "let x")});
  ClipboardNeighbours neighbours;
  live.open(std::nullopt, neighbours);
  BlockTextView& view = *live.view();

  // The link editor with nothing selected: only on a link.
  live.caretAt(1);
  EXPECT_FALSE(view.canPerform(EditorCommand::editLink));
  live.caretAt(5);
  EXPECT_TRUE(view.canPerform(EditorCommand::editLink));
  // ... or while a link from the context menu is still recorded.
  live.caretAt(1);
  // The caret is back in "see", off the link, so the recorded range alone makes the link commands
  // available.
  view.input().pointer().setContextLinkRange(TextRange{4, 4});
  EXPECT_TRUE(view.canPerform(EditorCommand::editLink));
  EXPECT_TRUE(view.canPerform(EditorCommand::showLinkTitles));
  // Cleared so that the checks below depend on the caret and the selection, not on a leftover
  // record.
  view.input().pointer().setContextLinkRange(std::nullopt);

  // Formatting never inside code.
  EXPECT_TRUE(view.canPerform(EditorCommand::bold));
  EXPECT_TRUE(view.canPerform(EditorCommand::textColor));
  // The start of the code block is asked of the coordinator, and two further on the caret is
  // inside "let x".
  live.caretAt(live.coordinator().range("C")->location + 2);
  EXPECT_FALSE(view.canPerform(EditorCommand::bold));
  EXPECT_FALSE(view.canPerform(EditorCommand::clearFormatting));
  EXPECT_FALSE(view.canPerform(EditorCommand::editLink));

  // "Turn Into…" only when the palette would offer a type.
  EXPECT_FALSE(view.canPerform(EditorCommand::turnInto));
  // The caret has not moved; the changed answer comes from the palette's side alone.
  neighbours.offersTypes = true;
  EXPECT_TRUE(view.canPerform(EditorCommand::turnInto));
  view.perform(EditorCommand::turnInto);
  ASSERT_EQ(neighbours.palettes.size(), 1u);
  EXPECT_EQ(neighbours.palettes[0].blockID, "C");
  EXPECT_EQ(neighbours.palettes[0].page, EditorCommandPage::types);

  // Copy as Markdown and paste as plain text.
  EXPECT_FALSE(view.canPerform(EditorCommand::copyAsMarkdown));
  // Selects "see" in the paragraph, which also takes the caret out of the code block for the
  // checks that follow.
  live.coordinator().setSelectedRange({0, 3});
  EXPECT_TRUE(view.canPerform(EditorCommand::copyAsMarkdown));
  // An image alone is enough for an ordinary paste but holds no text to paste plainly.
  offer({{"image/png", "png"}});
  EXPECT_TRUE(view.canPerform(EditorCommand::paste));
  EXPECT_FALSE(view.canPerform(EditorCommand::pasteAsPlainText));
  offer({{"text/plain", "words"}});
  EXPECT_TRUE(view.canPerform(EditorCommand::pasteAsPlainText));
  // The clipboard still holds text and the selection is in a paragraph, so paste and bold are
  // refused for the read-only state alone. Copying changes nothing and stays available.
  view.setReadOnly(true);
  EXPECT_FALSE(view.canPerform(EditorCommand::paste));
  EXPECT_FALSE(view.canPerform(EditorCommand::bold));
  EXPECT_TRUE(view.canPerform(EditorCommand::copy));
}

TEST(EditorMenus, TheGutterCommandsOpenThePaletteOnTheirPages) {
  LiveEditor live({paragraph("A", "one"), paragraph("B", "two")});
  ClipboardNeighbours neighbours;
  live.open(std::nullopt, neighbours);
  // The requests are recorded in the order of the calls: entry 0 belongs to the handle of B, entry
  // 1 to the insertion at A.
  live.view()->menus().showHandleMenu("B");
  live.view()->menus().showInsertionMenu("A");
  ASSERT_EQ(neighbours.palettes.size(), 2u);
  EXPECT_EQ(neighbours.palettes[0].page, EditorCommandPage::actions);
  // The handle's menu is about the block, so its request is not marked as one for a selection.
  EXPECT_FALSE(neighbours.palettes[0].selection);
  EXPECT_EQ(neighbours.palettes[1].blockID, "A");
  EXPECT_EQ(neighbours.palettes[1].page, EditorCommandPage::insert);
}

} // namespace
} // namespace velmora::testing

// How pasted blocks meet the text at the selection, each case one "Paste"
// step: merged into the paragraph at the caret, split around it, in an empty
// block's place, into table cells, or as text where blocks cannot go.
#include "ClipboardTestSupport.h"

#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "core/interchange/ClipboardBlocks.h"
#include "core/interchange/HtmlWriter.h"
#include "core/interchange/MarkdownWriter.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Offers the blocks in the app's own flavour and nothing else, so the result can't come from HTML
// or plain text. The editor settles before returning, so callers can read stored() and the steps
// straight away.
void pasteOwn(LiveEditor& live, const std::vector<Block>& blocks) {
  offer({{"com.orvane.blocks", *ClipboardBlocks::encode(blocks)}});
  live.view()->perform(EditorCommand::paste);
  live.settle();
}

// The counterpart of pasteOwn with HTML as the only flavour: the blocks have to be read from
// markup. The two can give different results for the same kind of block, as the heading test below
// shows.
void pasteHtml(LiveEditor& live, const QByteArray& html) {
  offer({{"text/html", html}});
  live.view()->perform(EditorCommand::paste);
  live.settle();
}

TEST(BlockPasting, OneParagraphMergesIntoTheParagraphAtTheCaret) {
  LiveEditor live({paragraph("A", "Hello world")});
  live.open();
  // Offset 5 lies right after "Hello", before the space, so that space ends up behind the pasted
  // text.
  live.caretAt(5);
  pasteHtml(live, "<p>, dear</p>");
  ASSERT_EQ(live.stored().size(), 1u);
  EXPECT_EQ(live.stored().front().id, "A");
  EXPECT_EQ(live.stored().front().text, "Hello, dear world");
  // The caret ends behind the pasted text: 5 before it plus the 6 characters of ", dear" gives 11,
  // with nothing selected.
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{11, 0}));
  EXPECT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, "Paste");
}

// The same kind of block, a level one heading, is pasted at offset 6 both times; only the flavour
// differs. In the own flavour its text joins the paragraph and its kind is dropped, while from
// HTML it stays a block of its own.
TEST(BlockPasting, AnOwnHeadingMergesAsTextWhereAReadHeadingSplitsTheParagraph) {
  {
    LiveEditor live({paragraph("A", "Hello world")});
    live.open();
    live.caretAt(6);
    pasteOwn(live, {Block::make("X", BlockKind::heading1, "big ")});
    EXPECT_EQ(kindsOf(live.stored()), (std::vector<BlockKind>{BlockKind::paragraph}));
    EXPECT_EQ(live.stored().front().text, "Hello big world");
  }
  {
    // A bullet rather than a paragraph, so that the kinds show the tail "world" taking over the
    // kind of the block it was cut from.
    LiveEditor live({Block::make("A", BlockKind::bullet, "Hello world")});
    live.open();
    live.caretAt(6);
    pasteHtml(live, "<h1>big</h1>");
    const std::vector<Block> stored = live.stored();
    EXPECT_EQ(textsOf(stored), (std::vector<QString>{"Hello ", "big", "world"}));
    EXPECT_EQ(kindsOf(stored), (std::vector<BlockKind>{BlockKind::bullet, BlockKind::heading1, BlockKind::bullet}));
    EXPECT_EQ(stored[0].id, "A");
    // The head keeps the id, so the tail needs another: two stored blocks must not share one.
    EXPECT_NE(stored[2].id, "A");
  }
}

TEST(BlockPasting, IntoAnEmptyBlockTheFirstTakesItsPlaceAndId) {
  {
    LiveEditor live({paragraph("P", "before"), paragraph("A", ""), paragraph("Z", "after")});
    live.open();
    // "before" fills offsets 0 to 5 and its paragraph break is 6, so 7 is the empty block A.
    live.caretAt(7);
    pasteHtml(live, "<h2>Title</h2>");
    EXPECT_EQ(textsOf(live.stored()), (std::vector<QString>{"before", "Title", "after"}));
    EXPECT_EQ(live.stored()[1].id, "A");
    EXPECT_EQ(live.stored()[1].kind, BlockKind::heading2);
  }
  {
    // A block without text replaces the empty block in place; the caret stays.
    LiveEditor live({paragraph("P", "before"), paragraph("A", ""), paragraph("Z", "after")});
    live.open();
    live.caretAt(7);
    pasteOwn(live, {Block::make("X", BlockKind::quote, "")});
    EXPECT_EQ(kindsOf(live.stored()),
              (std::vector<BlockKind>{BlockKind::paragraph, BlockKind::quote, BlockKind::paragraph}));
    EXPECT_EQ(live.stored()[1].id, "A");
    EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{7, 0}));
  }
}

// Traced at offset 3 of "abcdef": X joins the head as "abcX", Y stands alone, and "def" becomes a
// new block. The head keeps A's id and tick, and the tail takes A's kind and indent.
TEST(BlockPasting, TwoParagraphsInTheMiddleSplitTheParagraphInThree) {
  LiveEditor live({Block::make("A", BlockKind::todo, "abcdef", {}, true, 1)});
  live.open();
  live.caretAt(3);
  pasteHtml(live, "<p>X</p><p>Y</p>");
  const std::vector<Block> stored = live.stored();
  EXPECT_EQ(textsOf(stored), (std::vector<QString>{"abcX", "Y", "def"}));
  EXPECT_EQ(kindsOf(stored), (std::vector<BlockKind>{BlockKind::todo, BlockKind::paragraph, BlockKind::todo}));
  EXPECT_EQ(stored[0].id, "A");
  EXPECT_TRUE(stored[0].checked);
  EXPECT_NE(stored[2].id, "A");
  EXPECT_EQ(stored[2].indent, 1);
  // "abcX" takes offsets 0 to 3, its break 4 and Y 5, so the caret stands at 6, before the break
  // that leads to "def".
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{6, 0})) << "right after the pasted text";
}

// Only the first pasted paragraph takes on the empty item's kind, id and indent of 2. The second
// keeps what it was read as, a paragraph at indent 0.
TEST(BlockPasting, AnEmptyListItemLendsItsKindToTheFirstParagraph) {
  LiveEditor live({Block::make("A", BlockKind::todo, "", {}, false, 2)});
  live.open();
  live.caretAt(0);
  pasteHtml(live, "<p>one</p><p>two</p>");
  const std::vector<Block> stored = live.stored();
  EXPECT_EQ(kindsOf(stored), (std::vector<BlockKind>{BlockKind::todo, BlockKind::paragraph}));
  EXPECT_EQ(stored[0].id, "A");
  EXPECT_EQ(stored[0].indent, 2);
  EXPECT_EQ(stored[1].indent, 0);
}

// Two blocks are pasted into a single empty one, yet three are stored: the writing does not end in
// the table but in an empty paragraph after it.
TEST(BlockPasting, AListEndingInATableAtTheEndIsFollowedByAnEmptyParagraph) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  pasteHtml(live, "<ul><li>item</li></ul><table><tr><td>a</td><td>b</td></tr></table>");
  const std::vector<Block> stored = live.stored();
  EXPECT_EQ(kindsOf(stored), (std::vector<BlockKind>{BlockKind::bullet, BlockKind::table, BlockKind::paragraph}));
  EXPECT_EQ(stored.back().text, "");
}

TEST(BlockPasting, IntoATableCellCellsOrOneLine) {
  const Block table = Block::make("T", BlockKind::table, "", {}, false, 0, {{"a", "b"}, {"c", "d"}});
  {
    LiveEditor live({table, paragraph("P", "")});
    live.open();
    // Cell "a" takes offset 0 and its end 1, so 2 is the start of cell "b".
    live.caretAt(2);
    pasteOwn(live, {Block::make("X", BlockKind::table, "", {}, false, 0, {{"1", "2", "3"}})});
    // The pasted row is laid over the table from the caret's cell: "1" replaces "b", while "2" and
    // "3" need two new columns. The second row is filled up with empty cells so that both rows
    // have four.
    EXPECT_EQ(live.stored().front().cells,
              (std::vector<std::vector<QString>>{{"a", "1", "2", "3"}, {"c", "d", "", ""}}));
    EXPECT_EQ(live.newestStep().label, "Paste");
  }
  {
    LiveEditor live({table, paragraph("P", "")});
    live.open();
    live.caretAt(1);
    pasteHtml(live, "<h1>one</h1><p>two</p>");
    // Blocks other than a table can't stand inside a cell, so their texts are joined by a line
    // separator (U+2028) and added at the caret, after "a". The heading's kind is lost and no
    // block is added.
    EXPECT_EQ(live.stored().front().cells[0][0], u"aone\u2028two"_qs);
    EXPECT_EQ(live.stored().size(), 2u);
  }
}

TEST(BlockPasting, AnExactlySelectedTableGivesWayKeepingItsId) {
  LiveEditor live({paragraph("P", "before"), Block::make("T", BlockKind::table, "", {}, false, 0, {{"a", "b"}}),
                   paragraph("Z", "after")});
  live.open();
  // The selection is exactly the table's own range, so the paste replaces the block as a whole
  // instead of filling its cells.
  live.coordinator().setSelectedRange(*live.coordinator().range("T"));
  pasteHtml(live, "<p>instead</p>");
  const std::vector<Block> stored = live.stored();
  EXPECT_EQ(textsOf(stored), (std::vector<QString>{"before", "instead", "after"}));
  EXPECT_EQ(stored[1].id, "T");
  EXPECT_EQ(stored[1].kind, BlockKind::paragraph);
}

TEST(BlockPasting, AWhollySelectedParagraphGivesItsIdToTheFirstBlock) {
  LiveEditor live({paragraph("A", "replace me"), paragraph("Z", "after")});
  live.open();
  // "replace me" is 10 characters long, so the range covers all the text but not the paragraph
  // break, and "after" stays a block of its own.
  live.coordinator().setSelectedRange({0, 10});
  pasteHtml(live, "<h3>new</h3><p>more</p>");
  const std::vector<Block> stored = live.stored();
  EXPECT_EQ(textsOf(stored), (std::vector<QString>{"new", "more", "after"}));
  EXPECT_EQ(stored[0].id, "A");
}

TEST(BlockPasting, SelectedWholeBlocksGiveWayToOneParagraphThePasteLandsIn) {
  LiveEditor live({paragraph("A", "keep"), Block::make("B", BlockKind::bullet, "one", {}, false, 1),
                   Block::make("C", BlockKind::bullet, "two", {}, false, 1), paragraph("D", "three"),
                   paragraph("Z", "end")});
  live.open();
  live.coordinator().selectWritingBlocks({"B", "C", "D"});
  pasteHtml(live, "<p>pasted</p>");
  const std::vector<Block> stored = live.stored();
  EXPECT_EQ(textsOf(stored), (std::vector<QString>{"keep", "pasted", "end"}));
  // The first selected block, B, lends its id and its indent of 1 to the pasted paragraph; C and D
  // are gone.
  EXPECT_EQ(stored[1].id, "B");
  EXPECT_EQ(stored[1].indent, 1);
  // Removing the three blocks and inserting the new one count as a single step in the history.
  EXPECT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, "Paste");
}

TEST(BlockPasting, InATasksWordingEveryPasteIsOneLine) {
  LiveEditor live({Block::make("T", BlockKind::todo, "call")});
  BlockEditorOptions options;
  options.taskEditing = true;
  // The editor is opened on the to-do block itself with task editing on, and in that mode a paste
  // may not add blocks.
  live.open(ContentRef::block("T"), EditorNeighbours::none(), options);
  live.caretAt(4);
  pasteHtml(live, "<p>, mom</p><ul><li>and dad</li></ul>");
  const std::vector<Block> stored = live.stored();
  ASSERT_EQ(stored.size(), 1u);
  // The paragraph and the list item both become text, with U+2028 where a block boundary was, so
  // the task remains one block.
  EXPECT_EQ(stored.front().text, u"call, mom\u2028and dad"_qs);
}

// A thought copied whole comes back as the same blocks through each flavour
// on its own.
TEST(BlockPasting, TheRoundTripThroughEachFlavour) {
  // The mark covers offsets 0 to 4, the word "Bold" of "Bold start", so the round trip has to keep
  // a mark that ends inside the text.
  TextMark bold;
  bold.start = 0;
  bold.length = 4;
  bold.bold = true;
  Block code = Block::make("C", BlockKind::code, "let x = 1\nprint(x)");
  code.setCodeLanguage(QStringLiteral("swift"));
  const std::vector<Block> fixture{
      Block::make("H1", BlockKind::heading1, "Plans"),
      Block::make("P", BlockKind::paragraph, "Bold start", {bold}),
      Block::make("H2", BlockKind::heading2, "List"),
      Block::make("B1", BlockKind::bullet, "first"),
      Block::make("B2", BlockKind::bullet, "nested", {}, false, 1),
      Block::make("N1", BlockKind::numbered, "one"),
      Block::make("T1", BlockKind::todo, "done", {}, true),
      Block::make("T2", BlockKind::todo, "open"),
      Block::make("TB", BlockKind::table, "", {}, false, 0, {{"h1", "h2"}, {"a", "b"}}),
      code,
  };
  LiveEditor source(fixture);
  source.open();
  // Selecting the blocks by id, not by a text range, makes the copy hold them whole, with their
  // kinds and indents.
  std::vector<QString> ids;
  for (const Block& block : fixture) ids.push_back(block.id);
  source.coordinator().selectWritingBlocks(ids);
  const std::unique_ptr<QMimeData> copied = source.view()->clipboard().copiedData();
  ASSERT_TRUE(copied);

  // Clears what may differ after a paste: the ids, the table's presentation and the task data.
  // Both sides go through it, so whatever else the comparison of blocks covers must match.
  const auto comparable = [](std::vector<Block> blocks) {
    for (Block& block : blocks) {
      block.id.clear();
      block.tablePresentation.reset();
      block.task.reset();
    }
    return blocks;
  };
  for (const QString& flavour :
       {QStringLiteral("com.orvane.blocks"), QStringLiteral("text/html"), QStringLiteral("text/markdown")}) {
    SCOPED_TRACE(flavour.toStdString());
    // Each flavour gets a fresh editor with one empty paragraph. The first pasted block has to
    // take its place, or the stored blocks would outnumber the fixture's.
    LiveEditor target({paragraph("E", "")});
    target.open();
    // The Markdown is written straight from the fixture, while the other two flavours use the
    // bytes of the copy itself.
    const QByteArray data = flavour == u"text/markdown" ? writeMarkdown(fixture).toUtf8() : copied->data(flavour);
    offer({{flavour, data}});
    target.view()->perform(EditorCommand::paste);
    target.settle();
    EXPECT_EQ(comparable(target.stored()), comparable(fixture));
  }

  // What "Copy as Markdown" writes comes back the same way, as Markdown and
  // as the plain text beside it.
  source.view()->perform(EditorCommand::copyAsMarkdown);
  // Taken before the loop, which offers new clipboard contents on each pass.
  const QByteArray markdown = clipboardData()->data("text/markdown");
  ASSERT_FALSE(markdown.isEmpty());
  // The same bytes are offered under both names, so as plain text they must also be read as
  // Markdown to give back headings, lists and the table.
  for (const QString& flavour : {QStringLiteral("text/markdown"), QStringLiteral("text/plain")}) {
    SCOPED_TRACE(("Copy as Markdown, " + flavour).toStdString());
    LiveEditor target({paragraph("E", "")});
    target.open();
    offer({{flavour, markdown}});
    target.view()->perform(EditorCommand::paste);
    target.settle();
    EXPECT_EQ(comparable(target.stored()), comparable(fixture));
  }
}

} // namespace
} // namespace velmora::testing

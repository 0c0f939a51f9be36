// Copy, cut and the paste command in the real text view (offscreen) on a
// store over a temporary library: what a copy puts on the clipboard, which
// flavour a paste takes, and the blocks and undo step the library holds
// after it.
#include "ClipboardTestSupport.h"

#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/editor/input/EditorInput.h"

#include "core/interchange/ClipboardBlocks.h"
#include "core/interchange/HtmlWriter.h"
#include "core/interchange/MarkdownWriter.h"
#include "core/interchange/RtfWriter.h"

#include <QDir>
#include <QMimeData>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// ---- copy and cut ----

TEST(ClipboardCopy, ACopyWritesEveryFlavourInOrder) {
  LiveEditor live({Block::make("H", BlockKind::heading1, "Hello"), Block::make("T", BlockKind::todo, "world")});
  live.open();
  // A range is a start and a length. "Hello" takes positions 0 to 4, the break 5 and "world" 6 to
  // 10, so {2, 7} covers positions 2 to 8: "llo", the break and "wor".
  live.coordinator().setSelectedRange({2, 7});
  live.view()->perform(EditorCommand::copy);
  const QMimeData* copied = clipboardData();
  ASSERT_TRUE(copied);
  // List equality compares order as well as content, so a flavour written earlier or later than
  // this fails here even when all four are present.
  EXPECT_EQ(copied->formats(), (QStringList{"text/plain", "text/rtf", "text/html", "com.orvane.blocks"}));
  EXPECT_EQ(copied->text(), "llo\nwor");
  EXPECT_TRUE(copied->data("text/rtf").startsWith("{\\rtf1"));
  // Both blocks only partly selected: plain paragraphs.
  const std::optional<std::vector<Block>> blocks = ClipboardBlocks::decode(copied->data("com.orvane.blocks"));
  ASSERT_TRUE(blocks);
  ASSERT_EQ(blocks->size(), 2u);
  for (const Block& block : *blocks) EXPECT_EQ(block.kind, BlockKind::paragraph);
  EXPECT_EQ((*blocks)[0].text, "llo");
  EXPECT_EQ((*blocks)[1].text, "wor");

  // Whole, with the paragraph break: kinds kept, no empty block after.
  live.coordinator().setSelectedRange({0, 12});
  // The two words and the break between them make 11 characters; the twelfth is the break after
  // "world". Taking it in must not add a third, empty block to the copy, which is why the kinds
  // below are compared as a whole list.
  live.view()->perform(EditorCommand::copy);
  const std::optional<std::vector<Block>> whole = ClipboardBlocks::decode(clipboardData()->data("com.orvane.blocks"));
  ASSERT_TRUE(whole);
  EXPECT_EQ(kindsOf(*whole), (std::vector<BlockKind>{BlockKind::heading1, BlockKind::todo}));
}

TEST(ClipboardCopy, CopyAsMarkdownWritesOnlyTextAndMarkdown) {
  LiveEditor live({Block::make("H", BlockKind::heading2, "Plans"), Block::make("B", BlockKind::bullet, "first")});
  live.open();
  // The range runs over all the shown text, so both blocks are copied whole and keep their
  // Markdown markers: "## " for the second-level heading and "- " for the bullet, with a blank
  // line between the two.
  live.coordinator().setSelectedRange({0, live.shownText().size()});
  live.view()->perform(EditorCommand::copyAsMarkdown);
  const QMimeData* copied = clipboardData();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->formats(), (QStringList{"text/plain", "text/markdown"}));
  EXPECT_EQ(copied->text(), "## Plans\n\n- first");
  EXPECT_EQ(copied->data("text/markdown"), "## Plans\n\n- first");
}

TEST(ClipboardCopy, OneTableIsCopiedAsTabSeparatedCells) {
  LiveEditor live(
      {Block::make("T", BlockKind::table, "", {}, false, 0, {{"a", "b c"}, {"d\u2028e", "f"}}), paragraph("P", "")});
  live.open();
  // Selecting the block by its id takes the table as a whole, unlike a text range inside a cell,
  // which gives a paragraph (see the next test).
  live.coordinator().selectWritingBlocks({"T"});
  live.view()->perform(EditorCommand::copy);
  EXPECT_EQ(clipboardData()->text(), "a\tb c\n\"d\ne\"\tf");
}

TEST(ClipboardCopy, ASelectionInsideOneCellIsOneParagraph) {
  LiveEditor live({Block::make("T", BlockKind::table, "", {}, false, 0, {{"alpha", "beta"}}), paragraph("P", "")});
  live.open();
  const std::optional<TextRange> table = live.coordinator().range("T");
  ASSERT_TRUE(table);
  // The table's range starts with the text of its first cell, so one past the start and three long
  // is "lph" out of "alpha".
  live.coordinator().setSelectedRange({table->location + 1, 3});
  // Asks for the content directly, before any flavour is written, so the check is on the blocks
  // the selection yields and leaves the clipboard alone.
  const std::optional<EditorClipboard::SelectedContent> content = live.view()->clipboard().selectedContent();
  ASSERT_TRUE(content);
  ASSERT_EQ(content->blocks.size(), 1u);
  EXPECT_EQ(content->blocks[0].kind, BlockKind::paragraph);
  EXPECT_EQ(content->blocks[0].text, "lph");
}

TEST(ClipboardCopy, CutIsOneUndoStepAndABlockCutGoesToTheTrash) {
  LiveEditor live({paragraph("A", "Hello world"), paragraph("B", "second")});
  live.open();
  // Positions 5 to 10 are " world" with its leading space, which leaves exactly "Hello" behind.
  live.coordinator().setSelectedRange({5, 6});
  live.view()->perform(EditorCommand::cut);
  // settle() stands between an edit and the reading of stored() or newestStep(), here and in the
  // tests below. The clipboard is also read after it here, though the plain copies above read it
  // straight away.
  live.settle();
  EXPECT_EQ(clipboardData()->formats(), (QStringList{"text/plain", "text/rtf", "text/html", "com.orvane.blocks"}));
  EXPECT_EQ(clipboardData()->text(), " world");
  EXPECT_EQ(live.stored().front().text, "Hello");
  EXPECT_EQ(live.newestStep().label, "Cut");

  // A block selection takes another path than a text range: the block itself goes, not just its
  // text, so one stored block is left and the step carries the Trash label instead of "Cut". The
  // clipboard must still hold the block's content.
  live.coordinator().selectWritingBlocks({"B"});
  live.view()->perform(EditorCommand::cut);
  live.settle();
  EXPECT_EQ(clipboardData()->text(), "second");
  const std::optional<std::vector<Block>> cutBlocks =
      ClipboardBlocks::decode(clipboardData()->data("com.orvane.blocks"));
  ASSERT_TRUE(cutBlocks);
  ASSERT_EQ(cutBlocks->size(), 1u);
  EXPECT_EQ(cutBlocks->front().text, "second");
  EXPECT_EQ(live.stored().size(), 1u);
  EXPECT_EQ(live.newestStep().label, "Move blocks to Trash");
}

TEST(ClipboardCopy, AReadOnlyViewCopiesAndRefusesCutAndPaste) {
  LiveEditor live({paragraph("A", "Hello world")});
  live.open();
  live.view()->setReadOnly(true);
  live.coordinator().setSelectedRange({0, 5});
  EXPECT_TRUE(live.view()->canPerform(EditorCommand::copy));
  EXPECT_FALSE(live.view()->canPerform(EditorCommand::cut));
  // These calls go to the clipboard object directly, past the canPerform() check above, so the
  // refusal has to hold there as well. The cut comes before the copy: had it removed the selected
  // text, the copy could not give "Hello".
  live.view()->clipboard().cut();
  live.view()->clipboard().copy();
  EXPECT_EQ(clipboardData()->text(), "Hello");
  // Put on the clipboard only after the copied text has been checked, since it replaces that copy.
  offer({{"text/plain", "pasted"}});
  live.view()->clipboard().paste();
  live.view()->clipboard().pasteAsPlainText();
  live.settle();
  EXPECT_EQ(live.stored().front().text, "Hello world");
  // A refused edit must leave no undo step either; an empty step would make the next undo appear
  // to do nothing.
  EXPECT_EQ(live.steps(), 0u);
}

TEST(ClipboardCopy, ThePrimarySelectionsCopyIsMadeWhenReadAndOnlyWhileCurrent) {
  LiveEditor live({paragraph("A", "Hello world")});
  live.open();
  live.coordinator().setSelectedRange({0, 5});
  // The returned object belongs to the caller, hence the unique_ptr.
  std::unique_ptr<QMimeData> deferred(EditorClipboard::deferredCopy(*live.view()));
  EXPECT_TRUE(deferred->hasFormat("com.orvane.blocks"));
  EXPECT_EQ(deferred->text(), "Hello");
  // A second object is needed because the first has already been read. This one is first asked for
  // its text after the typing below has changed the document, and it then has to answer with
  // nothing instead of text that was not selected when it was made.
  std::unique_ptr<QMimeData> stale(EditorClipboard::deferredCopy(*live.view()));
  keyClicks(live.view(), "X");
  EXPECT_TRUE(stale->text().isEmpty()) << "the text changed before anything read it";
}

// ---- the paste command ----

// Offers the given flavours and counts the questions asked of it (another
// program's clipboard answers each with a round trip to the display server).
class CountedOffer final : public QMimeData {
public:
  // Only type names are given and no data is set, so the answer under test has to come from the
  // list of types alone.
  explicit CountedOffer(QStringList offered) : offered_(std::move(offered)) {}
  // QMimeData's hasFormat() looks in the list this returns, and helpers such as hasText() go
  // through hasFormat(), so each such call counts as one question too.
  QStringList formats() const override {
    ++asked;
    return offered_;
  }
  // Mutable because formats() is const and still has to count.
  mutable int asked = 0;

private:
  QStringList offered_;
};

TEST(ClipboardPaste, WhetherAPasteIsOfferedIsOneQuestionToTheClipboard) {
  struct Case {
    QStringList offered;
    bool pastes;
  };
  // The case with an unknown type ahead of "text/uri-list" shows that the search goes past the
  // first entry. The last two expect a refusal, for an unknown type and for an empty list.
  const std::vector<Case> cases = {
      {{"text/plain"}, true},
      {{"image/tiff"}, true},
      {{"application/x-other", "text/uri-list"}, true},
      {{"application/x-other"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    const CountedOffer offer(c.offered);
    EXPECT_EQ(EditorClipboard::offersPaste(offer), c.pastes) << c.offered.join(u',').toStdString();
    // Asking once per known type would count several questions, most visibly in the cases that end
    // in a refusal. The list has to be fetched once and searched locally.
    EXPECT_EQ(offer.asked, 1) << c.offered.join(u',').toStdString();
  }
}

TEST(ClipboardPaste, ThePrecedenceOfTheOfferedFlavours) {
  const QByteArray own = *ClipboardBlocks::encode(std::vector<Block>{Block::make("X", BlockKind::heading2, "own")});
  const QByteArray html = "<h3>from html</h3>";
  const QByteArray rtf = "{\\rtf1 {\\b from rtf}\\par}";
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> flavours;
    BlockKind kind;
    QString text;
  };
  // Where two readable flavours compete, the winner is listed last, so the order in which they are
  // offered cannot be what decides. The competing flavours also give different texts, and mostly
  // different kinds, so a wrong choice shows which one was taken. The last two cases use the same
  // characters: as plain text the backslash stays, as Markdown it is an escape and goes.
  const std::vector<Case> cases = {
      {"own blocks first",
       {{"text/plain", "plain"}, {"text/html", html}, {"com.orvane.blocks", own}},
       BlockKind::heading2,
       "own"},
      {"an empty own list is not offered",
       {{"text/html", html}, {"com.orvane.blocks", "[]"}},
       BlockKind::heading3,
       "from html"},
      {"undecodable own blocks are not offered",
       {{"text/html", html}, {"com.orvane.blocks", "[{]"}},
       BlockKind::heading3,
       "from html"},
      {"HTML before rich text", {{"text/rtf", rtf}, {"text/html", html}}, BlockKind::heading3, "from html"},
      {"rich text before text", {{"text/plain", "# plain"}, {"text/rtf", rtf}}, BlockKind::paragraph, "from rtf"},
      {"the Markdown type before plain text",
       {{"text/plain", "plain"}, {"text/markdown", "## marked"}},
       BlockKind::heading2,
       "marked"},
      {"structured plain text is Markdown", {{"text/plain", "> quoted"}}, BlockKind::quote, "quoted"},
      {"unstructured plain text is literal", {{"text/plain", "a \\* b"}}, BlockKind::paragraph, "a \\* b"},
      {"plain text read as Markdown when offered as Markdown",
       {{"text/markdown", "a \\* b"}},
       BlockKind::paragraph,
       "a * b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new editor for each case keeps the step count at one and gives each paste an empty
    // paragraph "A" to replace.
    LiveEditor live({paragraph("A", "")});
    live.open();
    offer(c.flavours);
    pasteCommand(live);
    live.settle();
    ASSERT_FALSE(live.stored().empty());
    EXPECT_EQ(live.stored().front().kind, c.kind);
    EXPECT_EQ(live.stored().front().text, c.text);
    EXPECT_EQ(live.stored().front().id, "A") << "the first block takes the empty block's place";
    EXPECT_EQ(live.steps(), 1u);
    EXPECT_EQ(live.newestStep().label, "Paste");
  }
}

TEST(ClipboardPaste, TextInCodeIsCodeWhateverElseIsOffered) {
  LiveEditor live({Block::make("C", BlockKind::code, "let a")});
  live.open();
  live.caretAt(5);
  // The text mixes two kinds of line ending, and the leading "\r\n" must count as a single break,
  // or an empty line would stand between "let a" and "let b". The HTML and the program's own
  // blocks, which win over plain text in an ordinary paragraph, are passed over because the caret
  // is in code.
  offer({{"text/plain", "\r\nlet b\rlet c"},
         {"text/html", "<p>html</p>"},
         {"com.orvane.blocks", *ClipboardBlocks::encode(std::vector<Block>{paragraph("X", "own")})}});
  pasteCommand(live);
  live.settle();
  ASSERT_EQ(live.stored().size(), 1u);
  EXPECT_EQ(live.stored().front().kind, BlockKind::code);
  // The same breaks have two forms: "\n" in the stored text and U+2028 in the shown text, where a
  // real paragraph break would end the block.
  EXPECT_EQ(live.stored().front().text, "let a\nlet b\nlet c");
  EXPECT_EQ(live.shownText(), u"let a\u2028let b\u2028let c"_qs) << "lines inside one block";
  EXPECT_EQ(live.newestStep().label, "Paste code");
}

// Words up to exactly `bytes` UTF-8 bytes between a head and a tail.
QString sizedText(const QString& head, const QString& tail, qsizetype bytes) {
  QString text = head;
  // The filler characters take one byte each in UTF-8, so the number of bytes still missing is
  // also the number of characters to add. The caller must ask for at least the bytes of head and
  // tail together; with fewer the loop adds nothing and the result is longer than asked.
  const qsizetype fill = bytes - utf8Length(head) - utf8Length(tail);
  text.reserve(text.size() + fill + tail.size());
  // Five letters and then a space, so a filler of 12 is "wwwww wwwww ". The spaces leave places
  // where a long line can be split between words.
  for (qsizetype i = 0; i < fill; ++i) text += (i % 6 == 5) ? u' ' : u'w';
  return text + tail;
}

// Tab-separated text is a table whatever its size; other text is parsed up to
// two million UTF-8 bytes and beyond that kept as it was written, in
// paragraphs no longer than the editor lays out.
TEST(ClipboardPaste, TabSeparatedTextIsATableWhateverItsSizeAndTheParseLimitIsTwoMillionBytes) {
  struct Case {
    const char* name;
    QString text;
    BlockKind parsedKind;
    bool parsed;
  };
  const qsizetype limit = ClipboardTypes::kParseLimit;
  // "é" is two UTF-8 bytes: the limit counts bytes, not characters.
  const QString heading = sizedText(QStringLiteral("# \u00E9 "), QString(), limit);
  const QString table = sizedText(QStringLiteral("a\t"), QStringLiteral("\nb\tc"), limit);
  // Guards the cases below, which mean nothing unless the texts hit the limit exactly. The "é"
  // makes the heading one character shorter than its byte count, so with one "x" added it has as
  // many characters as the limit but one byte more: a limit counted in characters would still
  // parse it.
  ASSERT_EQ(utf8Length(heading), limit);
  ASSERT_EQ(utf8Length(table), limit);
  // The last two cases lie on either side of the limit and expect the same result, since the size
  // must not decide whether tabs make a table. For the heading the single extra byte turns parsing
  // off.
  const std::vector<Case> cases = {
      {"a heading of exactly the limit", heading, BlockKind::heading1, true},
      {"one byte more", heading + u'x', BlockKind::heading1, false},
      {"a table of exactly the limit", table, BlockKind::table, true},
      {"a table one byte over", table + u'c', BlockKind::table, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveEditor live({paragraph("A", "")});
    live.open();
    offer({{"text/plain", c.text.toUtf8()}});
    pasteCommand(live);
    live.settle();
    const std::vector<Block> stored = live.stored();
    ASSERT_FALSE(stored.empty());
    if (c.parsed) {
      EXPECT_EQ(stored.front().kind, c.parsedKind);
      // Only the large-paste notice is ruled out here, not others: a parsed text this long still
      // has to meet the paragraph length checked at the end of the loop.
      EXPECT_NE(live.store->interface().notice, ClipboardNotices::kLargePaste);
    } else {
      EXPECT_EQ(stored.front().kind, BlockKind::paragraph);
      EXPECT_EQ(live.store->interface().notice, ClipboardNotices::kLargePaste);
      QString kept;
      // The texts are joined with nothing between them. The pasted text has no line break of its
      // own, so any character lost or added where it was split shows up in the comparison.
      for (const Block& block : stored) kept += block.text;
      EXPECT_TRUE(kept == c.text) << "kept as it was written";
    }
    for (const Block& block : stored) EXPECT_LE(block.text.size(), contentSize::kLongestParagraph);
  }
}

// Nothing pasted reaches the layout as a paragraph longer than it lays out,
// nor takes the thought past what it shows at once: a single enormous line
// arrives as paragraphs, and a paste too large (a 40,000-row table, a
// 1,000 by 50 table of the program's own blocks, 20,000 lines) is refused
// whole with a notice, leaving the thought as it was.
TEST(ClipboardPaste, LongLinesArriveSplitAndPastesTooLargeToShowAreRefused) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  QString line;
  // Eight letters and a space, over and over, with no line break in all 60,000 characters, so the
  // paragraphs that arrive can only come from splitting by length.
  for (int i = 0; i < 60000; ++i) line += i % 9 == 8 ? u' ' : u'n';
  offer({{"text/plain", line.toUtf8()}});
  pasteCommand(live);
  live.settle();
  std::vector<Block> stored = live.stored();
  ASSERT_GE(stored.size(), 6u);
  QString kept;
  for (const Block& block : stored) {
    EXPECT_LE(block.text.size(), contentSize::kLongestParagraph);
    // The spaces at the splits count as well: the pieces put end to end must give back the line
    // exactly.
    kept += block.text;
  }
  EXPECT_TRUE(kept == line);
  EXPECT_EQ(live.store->interface().notice, ClipboardNotices::kLongParagraphsSplit);

  QString rows;
  for (int i = 0; i < 40000; ++i) rows += QStringLiteral("row %1\tsecond\tthird\n").arg(i);
  QString lines;
  for (int i = 0; i < 20000; ++i) lines += QStringLiteral("line %1\n").arg(i);
  Block big = Block::make(QStringLiteral("T"), BlockKind::table, QString(), {}, false, 0,
                          std::vector<std::vector<QString>>(1000, std::vector<QString>(50, QStringLiteral("c"))));
  // HTML one byte over the parse limit is never read: alone, it is told.
  const QByteArray html =
      sizedText(QStringLiteral("<p>"), QStringLiteral("</p>"), ClipboardTypes::kParseLimit + 1).toUtf8();
  // Each entry is too large in its own way: bytes of HTML, rows of a table, number of lines, and
  // 50,000 cells in one block. The refusal therefore cannot rest on a single measure such as the
  // length of the text.
  const std::vector<std::pair<const char*, std::vector<std::pair<QString, QByteArray>>>> tooLarge = {
      {"HTML alone over the parse limit", {{"text/html", html}}},
      {"a 40,000-row table", {{"text/plain", rows.toUtf8()}}},
      {"20,000 lines", {{"text/plain", lines.toUtf8()}}},
      {"own blocks of a 1,000 by 50 table",
       {{ClipboardBlocks::kMimeType, *ClipboardBlocks::encode(std::vector<Block>{big})}}},
  };
  for (const auto& [name, flavours] : tooLarge) {
    SCOPED_TRACE(name);
    // A fresh editor for each paste, so the notice found below cannot be left over from the paste
    // before.
    LiveEditor empty({paragraph("A", "")});
    empty.open();
    offer(flavours);
    pasteCommand(empty);
    empty.settle();
    EXPECT_EQ(empty.store->interface().notice, ClipboardNotices::kTooLarge);
    // One empty paragraph means that nothing went in, not even the rows or lines that would have
    // fitted.
    ASSERT_EQ(empty.stored().size(), 1u);
    EXPECT_EQ(empty.stored().front().text, QString());
    EXPECT_EQ(empty.stored().front().kind, BlockKind::paragraph);
  }
  // Beside it, the plain text is pasted instead.
  LiveEditor beside({paragraph("A", "")});
  beside.open();
  // The same oversized HTML as above, now with plain text next to it. The paste moves on to the
  // text, and the notice that refused the HTML when it was alone must not appear.
  offer({{"text/html", html}, {"text/plain", "the words"}});
  pasteCommand(beside);
  beside.settle();
  EXPECT_EQ(beside.stored().front().text, "the words");
  EXPECT_NE(beside.store->interface().notice, ClipboardNotices::kTooLarge);
}

TEST(ClipboardPaste, OwnBlocksPastedTwiceGetFreshIdsAndDateChips) {
  DateMention date{QStringLiteral("D1"), Timestamp{800000000}, false, QStringLiteral("UTC")};
  TextMark chip;
  // "on " is three characters long, so the chip's placeholder character stands at position 3 and
  // the mark covers just that one.
  chip.start = 3;
  chip.length = 1;
  chip.dateMention = date;
  LiveEditor live({Block::make("S", BlockKind::paragraph, u"on \uFFFC"_qs, {chip}),
                   Block::make("H", BlockKind::heading2, "Title"), paragraph("A", ""), paragraph("Z", "end"),
                   paragraph("B", "")});
  live.open();
  live.coordinator().selectWritingBlocks({"S", "H"});
  live.view()->perform(EditorCommand::copy);
  for (const char* into : {"A", "B"}) {
    // The range is looked up again on each pass: the first paste puts two blocks where "A" was,
    // which moves "B" further down, so a position taken before the loop would be wrong for the
    // second.
    live.caretAt(live.coordinator().range(QString::fromLatin1(into))->location);
    pasteCommand(live);
    live.settle();
  }
  const std::vector<Block> stored = live.stored();
  EXPECT_EQ(textsOf(stored), (std::vector<QString>{u"on \uFFFC"_qs, "Title", u"on \uFFFC"_qs, "Title", "end",
                                                   u"on \uFFFC"_qs, "Title"}));
  QSet<QString> ids;
  QSet<QString> dates;
  for (const Block& block : stored) {
    ids.insert(block.id);
    if (!block.marks.empty() && block.marks[0].dateMention) dates.insert(block.marks[0].dateMention->id);
  }
  // Five blocks to begin with, less the two empty ones that are replaced, plus two blocks for each
  // of the two pastes: 7. A repeated id would make the set smaller.
  EXPECT_EQ(ids.size(), 7);
  // The copied chip and its two pasted copies each need a date id of their own, though all three
  // show the same date.
  EXPECT_EQ(dates.size(), 3);
  EXPECT_EQ(stored[2].id, "A") << "the first pasted block takes the empty block's place";
}

TEST(ClipboardPaste, ForeignOwnBlocksAreSanitizedBeforeTheyEnterTheThought) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  // The list decodes, but its values are out of bounds: the mark starts at 1 and is 9 long in a
  // text of two characters, and the indent is 9999. The id is also that of the block already in
  // the thought.
  offer(
      {{"com.orvane.blocks",
        R"([{"id":"A","kind":"bullet","text":"hi","marks":[{"start":1,"length":9,"bold":true,"italic":false,"code":false}],)"
        R"("checked":false,"indent":9999,"cells":[]}])"}});
  pasteCommand(live);
  live.settle();
  ASSERT_EQ(live.stored().size(), 1u);
  const Block pasted = live.stored().front();
  EXPECT_EQ(pasted.kind, BlockKind::bullet);
  // The indent is brought down to 32 while the block is kept. The mark, by contrast, is dropped
  // and not shortened to fit.
  EXPECT_EQ(pasted.indent, 32);
  EXPECT_TRUE(pasted.marks.empty());
}

TEST(ClipboardPaste, AnAddressOverAWordLinksTheWord) {
  LiveEditor live({paragraph("A", "see the docs here")});
  live.open();
  // Position 8 is the "d" of "docs", four characters long. With a selection, a lone address marks
  // the words and leaves them in place, so the text must come out unchanged and the step is named
  // for the link.
  live.coordinator().setSelectedRange({8, 4});
  offer({{"text/plain", "https://example.com/docs"}});
  pasteCommand(live);
  live.settle();
  const Block linked = live.stored().front();
  EXPECT_EQ(linked.text, "see the docs here");
  ASSERT_EQ(linked.marks.size(), 1u);
  EXPECT_EQ(linked.marks[0].start, 8);
  EXPECT_EQ(linked.marks[0].length, 4);
  EXPECT_EQ(linked.marks[0].link, QStringLiteral("https://example.com/docs"));
  EXPECT_EQ(live.newestStep().label, "Add link");
}

TEST(ClipboardPaste, LinesOfAddressesBecomeLinesUnlessSomethingElseIsOffered) {
  {
    LiveEditor live({paragraph("A", "")});
    ClipboardNeighbours neighbours;
    live.open(std::nullopt, neighbours);
    // The second line has spaces on both sides and the text ends with a break. The spaces must be
    // trimmed, and the final break must not give a fourth, empty line.
    offer({{"text/plain", "https://a.example\n  https://b.example \nhttps://c.example\n"}});
    pasteCommand(live);
    live.settle();
    EXPECT_EQ(textsOf(live.stored()),
              (std::vector<QString>{"https://a.example", "https://b.example", "https://c.example"}));
    EXPECT_EQ(live.newestStep().label, "Paste links");
    // One entry for the whole paste, not one for each of the three addresses.
    ASSERT_EQ(neighbours.pastedLinks.size(), 1u);
  }
  {
    LiveEditor live({paragraph("A", "")});
    ClipboardNeighbours neighbours;
    live.open(std::nullopt, neighbours);
    // The same kind of lines, but with HTML beside them: the usual precedence applies, the HTML is
    // pasted, and no links are reported to the neighbours.
    offer({{"text/plain", "https://a.example\nhttps://b.example"}, {"text/html", "<p>two links</p>"}});
    pasteCommand(live);
    live.settle();
    EXPECT_EQ(textsOf(live.stored()), (std::vector<QString>{"two links"}));
    EXPECT_TRUE(neighbours.pastedLinks.empty());
  }
}

TEST(ClipboardPaste, TabSeparatedTextIntoAnEmptyParagraphIsATableInItsPlace) {
  LiveEditor live({paragraph("P", "before"), paragraph("A", ""), paragraph("Z", "after")});
  live.open();
  // "before" takes positions 0 to 5 and its break 6, so 7 is the start of the empty paragraph. The
  // break at the end of the pasted text must not become a third row.
  live.caretAt(7);
  offer({{"text/plain", "a\tb\nc\td\n"}});
  pasteCommand(live);
  live.settle();
  const std::vector<Block> stored = live.stored();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].id, "A");
  EXPECT_EQ(stored[1].kind, BlockKind::table);
  EXPECT_EQ(stored[1].cells, (std::vector<std::vector<QString>>{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(live.newestStep().label, "Paste");
}

// The undo step of pasted tab-separated text is named for what it did: cells
// into the table at the caret, or a new table (a paste like any other).
TEST(ClipboardPaste, CellsPastedIntoATableAreTheStepPasteTableCells) {
  struct Case {
    const char* name;
    bool inTable;
    const char* label;
  };
  const Case cases[] = {{"into a table's cell", true, "Paste table cells"}, {"into a paragraph", false, "Paste"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Block> blocks{paragraph("A", "")};
    if (c.inTable)
      blocks = {Block::make("T", BlockKind::table, "", {}, false, 0, {{"x", "y"}, {"", ""}}), paragraph("A", "")};
    LiveEditor live(blocks);
    live.open();
    // Position 0 lies in the table's first cell when the table comes first, and in the empty
    // paragraph otherwise. Both cases end with a table in front, so only the label tells the two
    // apart.
    live.caretAt(0);
    offer({{"text/plain", "a\tb\nc\td"}});
    pasteCommand(live);
    live.settle();
    EXPECT_EQ(live.stored().front().kind, BlockKind::table);
    EXPECT_EQ(live.steps(), 1u);
    EXPECT_EQ(live.newestStep().label, QString::fromUtf8(c.label));
  }
}

TEST(ClipboardPaste, WhatIsTabSeparated) {
  struct Case {
    const char* text;
    bool inTable;
    // Read only for the cases outside a table; inside one the resulting cells are compared
    // instead.
    bool table;
  };
  // Outside a table each line needs the same number of cells: two and two make a table, two and
  // three do not, nor does a first line without a tab. A line that starts with a tab has an empty
  // first cell, which is refused in a paragraph but accepted once the caret is already in a table.
  const Case cases[] = {
      {"a\tb\nc\td", false, true}, {"a\tb\n\td", false, false},     {"a\tb\n\td", true, true},
      {"a\nb\tc", false, false},   {"a\tb\nc\td\te", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Block> blocks{paragraph("A", "")};
    if (c.inTable)
      blocks = {Block::make("T", BlockKind::table, "", {}, false, 0, {{"", ""}, {"", ""}}), paragraph("A", "")};
    LiveEditor live(blocks);
    live.open();
    live.caretAt(0);
    offer({{"text/plain", c.text}});
    pasteCommand(live);
    live.settle();
    const Block first = live.stored().front();
    if (c.inTable) {
      EXPECT_EQ(first.cells, (std::vector<std::vector<QString>>{{"a", "b"}, {"", "d"}}));
    } else {
      EXPECT_EQ(first.kind == BlockKind::table, c.table);
    }
  }
}

TEST(ClipboardPaste, AnImageGoesToTheMediaInsertionThroughATemporaryFolder) {
  LiveEditor live({paragraph("A", "")});
  ClipboardNeighbours neighbours;
  // Set before the neighbours are handed to open(), so that the file made from the image finds a
  // taker.
  neighbours.takesFiles = true;
  live.open(std::nullopt, neighbours);
  offer({{"image/png", QByteArray("\x89PNG\r\n\x1a\n", 8)}, {"text/html", "<p>not this</p>"}});
  pasteCommand(live);
  live.settle();
  ASSERT_EQ(neighbours.files.size(), 1u);
  EXPECT_TRUE(neighbours.files[0].endsWith("/Image.png"));
  ASSERT_TRUE(neighbours.folder);
  EXPECT_TRUE(QFileInfo(*neighbours.folder).fileName().startsWith("velmora-pasted-"));
  EXPECT_TRUE(QFileInfo::exists(neighbours.files[0]));
  // Once the file has been taken, its folder outlives the paste, so the test clears it away, and
  // only after checking that the file is there. When nobody takes the file, the paste removes the
  // folder itself, as the next test shows.
  QDir(*neighbours.folder).removeRecursively();
  // The image wins over the HTML offered beside it, and since the file goes to the neighbours the
  // paragraph's text stays empty.
  EXPECT_EQ(textsOf(live.stored()), (std::vector<QString>{""}));
}

TEST(ClipboardPaste, AnImageNobodyTakesLeavesTheNoticeAndNoFolder) {
  LiveEditor live({paragraph("A", "")});
  ClipboardNeighbours neighbours;
  live.open(std::nullopt, neighbours);
  offer({{"image/png", QByteArray("\x89PNG\r\n\x1a\n", 8)}});
  pasteCommand(live);
  live.settle();
  EXPECT_EQ(live.store->interface().notice, ClipboardNotices::kFileNotPasted);
  // The folder's path was recorded, so it had been made for the image; the check after this one is
  // that it has been removed again.
  ASSERT_TRUE(neighbours.folder);
  EXPECT_FALSE(QFileInfo::exists(*neighbours.folder));
}

// Our own blocks or rich text that can't be read, with nothing else offered:
// nothing changes and the notice says the clipboard couldn't be read.
// Offered beside readable text, the text is pasted and nothing is said.
TEST(ClipboardPaste, UnreadableOwnBlocksOrRichTextSayTheClipboardCouldntBeRead) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> flavours;
    std::optional<QString> notice;
    QString text;
  };
  // Held as an optional because the cases that paste readable text expect no notice at all,
  // written as nullopt.
  const std::optional<QString> unreadable = ClipboardNotices::kUnreadable;
  // The unreadable cases fail at different depths: broken JSON, valid JSON that is an object and
  // not a list, a list whose block has a number for its id, rich text with no header, and rich
  // text with a good header but no text to show. All have to end in the same notice.
  const std::vector<Case> cases = {
      {"own blocks that aren't JSON", {{"com.orvane.blocks", "[{]"}}, unreadable, ""},
      {"own blocks of the wrong type", {{"com.orvane.blocks", "{\"kind\": \"paragraph\"}"}}, unreadable, ""},
      {"own blocks with a mistyped field",
       {{"com.orvane.blocks", "[{\"id\": 12, \"kind\": \"paragraph\"}]"}},
       unreadable,
       ""},
      {"rich text without its header", {{"text/rtf", "{\\b not rich text}"}}, unreadable, ""},
      {"rich text of which nothing reads", {{"text/rtf", "{\\rtf1 {\\*\\generator x;}"}}, unreadable, ""},
      {"unreadable own blocks beside text",
       {{"com.orvane.blocks", "[{]"}, {"text/plain", "plain"}},
       std::nullopt,
       "plain"},
      {"unreadable rich text beside text", {{"text/rtf", "{\\b"}, {"text/plain", "plain"}}, std::nullopt, "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveEditor live({paragraph("A", "")});
    live.open();
    offer(c.flavours);
    live.view()->perform(EditorCommand::paste);
    live.settle();
    EXPECT_EQ(live.store->interface().notice, c.notice);
    EXPECT_EQ(textsOf(live.stored()), (std::vector<QString>{c.text}));
  }
}

TEST(ClipboardPaste, RichTextKeepsBoldItalicCodeListsAndTablesAndLabelsPictures) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  // Code is recognised by the font: \f1 is declared \fmodern, the fixed-pitch family. The bullets
  // come from the list tables through \ls1, and \ilvl0 and \ilvl1 give the indent. The first item
  // also carries a written-out bullet between tabs, which would show twice if it were kept.
  offer({{"text/rtf", "{\\rtf1{\\fonttbl{\\f0 Helvetica;}{\\f1\\fmodern Courier;}}{\\colortbl;\\red255\\green0\\blue0;}"
                      "{\\*\\listtable{\\list{\\listlevel\\levelnfc23}{\\listlevel\\levelnfc23}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                      "\\pard\\fs48\\cf1 {\\b Big} {\\i red} {\\f1 code}\\par"
                      "\\pard\\ls1\\ilvl0 \\tab\\u8226?\\tab one\\par\\pard\\ls1\\ilvl1 two\\par"
                      "\\pard a{\\pict 00}b\\par"
                      "\\trowd\\pard\\intbl x\\cell y\\cell\\row\\pard}"}});
  pasteCommand(live);
  live.settle();
  const std::vector<Block> stored = live.stored();
  // Six blocks: the styled line, two bullets, the line with the picture, the table, and an empty
  // paragraph after it.
  ASSERT_EQ(stored.size(), 6u);
  EXPECT_EQ(stored[0].text, "Big red code");
  // One mark each for "Big", "red" and "code"; the spaces between them carry none, and the size
  // and colour set on the line add no mark of their own.
  ASSERT_EQ(stored[0].marks.size(), 3u);
  EXPECT_TRUE(stored[0].marks[0].bold);
  EXPECT_TRUE(stored[0].marks[1].italic);
  EXPECT_TRUE(stored[0].marks[2].code);
  for (const TextMark& mark : stored[0].marks) EXPECT_FALSE(mark.color) << "colours and sizes go";
  EXPECT_EQ(stored[1].kind, BlockKind::bullet);
  EXPECT_EQ(stored[1].text, "one") << "the marker another program left is cut";
  EXPECT_EQ(stored[2].indent, 1);
  EXPECT_EQ(stored[3].text, "a[Attachment]b");
  EXPECT_EQ(live.store->interface().notice, ClipboardNotices::kAttachmentsAsLabels);
  EXPECT_EQ(stored[4].kind, BlockKind::table);
  EXPECT_EQ(stored[4].cells, (std::vector<std::vector<QString>>{{"x", "y"}}));
  EXPECT_EQ(stored[5].text, "");
}

TEST(ClipboardPaste, PlainTextPasteMakesLinesAndNeverReadsFormats) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  // As Markdown the first line would be a heading, and the HTML offers one too. Neither may be
  // used: the "#" stays as text, and "\r\n" parts the two lines without an empty one between them.
  offer({{"text/plain", "# one\r\ntwo"}, {"text/html", "<h1>no</h1>"}});
  live.view()->perform(EditorCommand::pasteAsPlainText);
  live.settle();
  EXPECT_EQ(textsOf(live.stored()), (std::vector<QString>{"# one", "two"}));
  EXPECT_EQ(kindsOf(live.stored()), (std::vector<BlockKind>{BlockKind::paragraph, BlockKind::paragraph}));
  EXPECT_EQ(live.newestStep().label, "Paste plain text");
}

TEST(ClipboardPaste, PastingIntoAnOpenMentionQueryExtendsIt) {
  LiveEditor live({paragraph("A", "hi @ma")});
  ClipboardNeighbours neighbours;
  // In "hi @ma" the "@" is at 3, so {4, 2} is the "ma" typed after it, and the caret at 6 stands
  // at its end. The pasted "ry ann" goes on from there, space included.
  neighbours.query = TextRange{4, 2};
  live.open(std::nullopt, neighbours);
  live.caretAt(6);
  offer({{"text/plain", "ry ann"}});
  pasteCommand(live);
  live.settle();
  EXPECT_EQ(live.stored().front().text, "hi @mary ann");
  EXPECT_EQ(live.newestStep().label, "Paste search words");
  EXPECT_GE(neighbours.synchronized, 2);

  offer({{"text/plain", "two\nlines"}});
  pasteCommand(live);
  live.settle();
  EXPECT_EQ(live.newestStep().label, "Paste") << "a line break is no search word";
}

} // namespace
} // namespace velmora::testing

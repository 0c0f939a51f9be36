// The editor's input driven as a user drives it: key presses, input-method
// events and mouse events into the real text view (offscreen) on a store
// over a temporary library. Each case checks the blocks the library holds,
// the undo step it was filed as, and what undo puts back.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/editor/input/MarkdownShortcuts.h"
#include "Velmora/store/Preferences.h"

#include <QMouseEvent>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::testing {
namespace {

// Indent comes before checked here, the reverse of Block::make, because most cases set an indent
// and few a check. Both convert into each other silently, so a swapped pair would compile.
Block inputBlock(const QString& id, BlockKind kind, const QString& text, std::int64_t indent = 0,
                 bool checked = false) {
  return Block::make(id, kind, text, {}, checked, indent);
}

// A table's own text stays empty; what it shows comes from its cells, given row by row.
Block tableBlock(const QString& id, std::vector<std::vector<QString>> cells) {
  return Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
}

// Reads the kinds from the library and not from the view, so call it after settle().
std::vector<BlockKind> storedKinds(const LiveEditor& live) {
  std::vector<BlockKind> kinds;
  for (const Block& block : live.stored()) kinds.push_back(block.kind);
  return kinds;
}

// Undo goes through the view's own shortcut. Settling afterwards lets the stored blocks be read at
// once.
void undoInStore(LiveEditor& live) {
  keyClick(live.view(), Qt::Key_Z, {}, Qt::ControlModifier);
  live.settle();
}

// ---- Markdown shortcuts ----

struct ShortcutCase {
  const char16_t* typed;
  // No kind means that the prefix is no shortcut and has to stay as typed text.
  std::optional<BlockKind> kind;
};

TEST(EditorInputShortcuts, EveryPrefixAndSpaceTurnsAnEmptyParagraphIntoItsKind) {
  const ShortcutCase cases[] = {
      {u"#", BlockKind::heading1},  {u"##", BlockKind::heading2}, {u"###", BlockKind::heading3},
      {u"-", BlockKind::bullet},    {u"*", BlockKind::bullet},    {u"+", BlockKind::bullet},
      {u"1.", BlockKind::numbered}, {u"[]", BlockKind::todo},     {u"[ ]", BlockKind::todo},
      {u">", BlockKind::quote},     {u"---", BlockKind::divider}, {u"2.", std::nullopt},
      {u"####", std::nullopt},
  };
  // A new editor for each prefix keeps the block and its undo steps free of the case before.
  for (const ShortcutCase& c : cases) {
    const QString typed = QString::fromUtf16(c.typed);
    SCOPED_TRACE(typed.toStdString());
    LiveEditor live({paragraph("A", "")});
    live.open();
    live.caretAt(0);
    // The closing space is what sets off the conversion, so it is typed as a key like the prefix.
    keyClicks(live.view(), typed + " ");
    live.settle();
    const Block stored = live.stored().front();
    // A conversion uses up both the prefix and the space: "## " leaves an empty heading 2, filed
    // as "Turn into" and the kind's label in lower case.
    if (c.kind) {
      EXPECT_EQ(stored.kind, *c.kind);
      EXPECT_EQ(stored.text, "");
      EXPECT_EQ(live.newestStep().label, "Turn into " + label(*c.kind).toLower());
    } else {
      // An unknown prefix keeps its space too: "2." is stored as "2. ".
      EXPECT_EQ(stored.kind, BlockKind::paragraph);
      EXPECT_EQ(stored.text, typed + " ");
    }
  }
}

// The lookup knows the code fence as well, although typing converts that one at its third backtick
// without a space. Of the numbers tried, "1." is a prefix while "3." is not.
TEST(EditorInputShortcuts, TheTableIsLookedUpByTheExactPrefix) {
  EXPECT_EQ(markdownShortcutKind(u"```"), BlockKind::code);
  EXPECT_EQ(markdownShortcutKind(u"1."), BlockKind::numbered);
  EXPECT_FALSE(markdownShortcutKind(u"3."));
  EXPECT_FALSE(markdownShortcutKind(u"[x]"));
}

// The caret stands between "---" and "x". Since a divider has no room for the "x", the space is
// simply inserted and gives "--- x".
TEST(EditorInputShortcuts, ADividerOnlyWithNothingButWhiteSpaceAfterTheCaret) {
  LiveEditor live({paragraph("A", "---x")});
  live.open();
  live.caretAt(3);
  keyClicks(live.view(), " ");
  live.settle();
  EXPECT_EQ(live.stored().front().kind, BlockKind::paragraph);
  EXPECT_EQ(live.stored().front().text, "--- x");
}

// Two backticks are still plain text. The third removes the fence and turns the paragraph into
// code, and "let x" behind the caret becomes the content.
TEST(EditorInputShortcuts, TheCodeFenceConvertsAtTheThirdBacktickKeepingWhatFollows) {
  LiveEditor live({paragraph("A", "let x")});
  live.open();
  live.caretAt(0);
  keyClicks(live.view(), "``");
  live.settle();
  EXPECT_EQ(live.stored().front().kind, BlockKind::paragraph);
  keyClicks(live.view(), "`");
  live.settle();
  EXPECT_EQ(live.stored().front().kind, BlockKind::code);
  EXPECT_EQ(live.stored().front().text, "let x");
}

// The text arrives in pieces that would convert if typed: a space after "#", and a last "*" that
// closes the bold. Only the flag holds both back, so it has to stand during all four insertions
// and be taken down afterwards.
TEST(EditorInputShortcuts, PastedTextConvertsNothing) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  live.caretAt(0);
  EditorInput& input = live.view()->input();
  input.typing().insertingClipboardContent = true;
  input.insertText(QStringLiteral("#"));
  input.insertText(QStringLiteral(" "));
  input.insertText(QStringLiteral("**b*"));
  input.insertText(QStringLiteral("*"));
  input.typing().insertingClipboardContent = false;
  live.settle();
  EXPECT_EQ(live.stored().front().kind, BlockKind::paragraph);
  EXPECT_EQ(live.stored().front().text, "# **b**");
  EXPECT_TRUE(live.stored().front().marks.empty());
}

// A prefix converts a paragraph only. In a heading "- " stays as its text, and the kind is kept.
TEST(EditorInputShortcuts, AShortcutInsideAHeadingStaysText) {
  LiveEditor live({inputBlock("A", BlockKind::heading1, "")});
  live.open();
  live.caretAt(0);
  keyClicks(live.view(), "- ");
  live.settle();
  EXPECT_EQ(live.stored().front().kind, BlockKind::heading1);
  EXPECT_EQ(live.stored().front().text, "- ");
}

// ---- typed inline Markdown ----

TEST(EditorInputInlineMarkdown, DelimitersBecomeStyleAsTheClosingOneIsTyped) {
  // What is typed, the text left once the delimiters are gone, and the one style expected on the
  // mark.
  struct InlineCase {
    const char* typed;
    const char* text;
    bool bold, italic, code, strike;
  };
  // The space after the closing delimiter is typed on purpose: it must come out as text behind the
  // styled word. "a **big** " loses its four asterisks and leaves "a big ".
  const InlineCase cases[] = {
      {"a **big** ", "a big ", true, false, false, false}, {"a *tilt* ", "a tilt ", false, true, false, false},
      {"a _tilt_ ", "a tilt ", false, true, false, false}, {"a ~~gone~~ ", "a gone ", false, false, false, true},
      {"a `x` ", "a x ", false, false, true, false},
  };
  for (const InlineCase& c : cases) {
    SCOPED_TRACE(c.typed);
    LiveEditor live({paragraph("A", "")});
    live.open();
    live.caretAt(0);
    keyClicks(live.view(), QString::fromUtf8(c.typed));
    live.settle();
    const Block stored = live.stored().front();
    EXPECT_EQ(stored.text, QString::fromUtf8(c.text));
    ASSERT_EQ(stored.marks.size(), 1u);
    const TextMark& mark = stored.marks.front();
    // Each text starts with "a ", so the styled word begins at 2 once the opening delimiter is
    // removed.
    EXPECT_EQ(mark.start, 2);
    EXPECT_EQ(mark.bold, c.bold);
    EXPECT_EQ(mark.italic, c.italic);
    EXPECT_EQ(mark.code, c.code);
    // Strikethrough is optional in a mark; a missing value counts as not struck.
    EXPECT_EQ(mark.strikethrough.value_or(false), c.strike);
  }
}

// The brackets and the address leave the text when ")" is typed. "site" stays as the label, and
// the address moves into the link of its mark.
TEST(EditorInputInlineMarkdown, ALinkIsMadeOnTheLabelWhenTheParenthesisCloses) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  live.caretAt(0);
  keyClicks(live.view(), "see [site](https://example.com)");
  live.settle();
  const Block stored = live.stored().front();
  EXPECT_EQ(stored.text, "see site");
  ASSERT_EQ(stored.marks.size(), 1u);
  EXPECT_EQ(stored.marks.front().link, "https://example.com");
  // Looks at the last undo entry the archive holds for this thought: the conversion is filed under
  // a label of its own, apart from typing.
  EXPECT_EQ(live.store->archive().history.find(live.thought.id())->undo.back().label, "Format Markdown")
      << live.steps();
}

// The caret stands after "x", so the typed text is appended whole. In code the asterisks are
// content and must survive.
TEST(EditorInputInlineMarkdown, NothingConvertsInsideACodeBlock) {
  LiveEditor live({inputBlock("A", BlockKind::code, "x")});
  live.open();
  live.caretAt(1);
  keyClicks(live.view(), " **b**");
  live.settle();
  EXPECT_EQ(live.stored().front().text, "x **b**");
  EXPECT_TRUE(live.stored().front().marks.empty());
}

// ---- Return ----

TEST(EditorInputReturn, EachCaseOfTheSummaryIsOneInsertBlockStepThatUndoRestores) {
  // The expected lists run in parallel, one entry for each block that comes out of the pressed
  // one. The closing paragraph "Z" is not among them.
  struct ReturnCase {
    const char* name;
    Block block;
    qsizetype caret;
    std::vector<BlockKind> kinds;
    std::vector<QString> texts;
    std::vector<std::int64_t> indents;
    std::vector<std::vector<QString>> cells = {}; // the first block's, when given
  };
  // Where the caret stands decides the result. In "Title" at 2, Return splits into the heading
  // "Ti" and the paragraph "tle"; at 0 it puts an empty paragraph above and the heading keeps its
  // text. An empty bullet adds no block: at indent 2 it steps out to 1, at 0 it becomes a
  // paragraph. At the end of a toggle at indent 1 the new paragraph is its child, at 2. Code stays
  // one block and repeats the four leading spaces on the new line, and a table cell takes a line
  // separator.
  const ReturnCase cases[] = {
      {"heading end",
       inputBlock("A", BlockKind::heading1, "Title"),
       5,
       {BlockKind::heading1, BlockKind::paragraph},
       {"Title", ""},
       {0, 0}},
      {"heading middle",
       inputBlock("A", BlockKind::heading1, "Title"),
       2,
       {BlockKind::heading1, BlockKind::paragraph},
       {"Ti", "tle"},
       {0, 0}},
      {"heading start",
       inputBlock("A", BlockKind::heading1, "Title"),
       0,
       {BlockKind::paragraph, BlockKind::heading1},
       {"", "Title"},
       {0, 0}},
      {"empty bullet indented", inputBlock("A", BlockKind::bullet, "", 2), 0, {BlockKind::bullet}, {""}, {1}},
      {"empty bullet", inputBlock("A", BlockKind::bullet, ""), 0, {BlockKind::paragraph}, {""}, {0}},
      {"empty paragraph",
       inputBlock("A", BlockKind::paragraph, ""),
       0,
       {BlockKind::paragraph, BlockKind::paragraph},
       {"", ""},
       {0, 0}},
      {"checked to-do end",
       inputBlock("A", BlockKind::todo, "Call", 0, true),
       4,
       {BlockKind::todo, BlockKind::todo},
       {"Call", ""},
       {0, 0}},
      {"bullet middle",
       inputBlock("A", BlockKind::bullet, "ab", 1),
       1,
       {BlockKind::bullet, BlockKind::bullet},
       {"a", "b"},
       {1, 1}},
      {"code", inputBlock("A", BlockKind::code, "    x"), 5, {BlockKind::code}, {QStringLiteral("    x\n    ")}, {0}},
      // A divider is one placeholder character: Return beside it, either
      // side, keeps it and opens a paragraph after it.
      {"divider, caret after it",
       inputBlock("A", BlockKind::divider, ""),
       1,
       {BlockKind::divider, BlockKind::paragraph},
       {"", ""},
       {0, 0}},
      {"divider, caret before it",
       inputBlock("A", BlockKind::divider, ""),
       0,
       {BlockKind::divider, BlockKind::paragraph},
       {"", ""},
       {0, 0}},
      {"toggle middle",
       inputBlock("A", BlockKind::toggle, "ab", 1),
       1,
       {BlockKind::toggle, BlockKind::toggle},
       {"a", "b"},
       {1, 1}},
      {"toggle end",
       inputBlock("A", BlockKind::toggle, "ab", 1),
       2,
       {BlockKind::toggle, BlockKind::paragraph},
       {"ab", ""},
       {1, 2}},
      {"toggle start",
       inputBlock("A", BlockKind::toggle, "ab"),
       0,
       {BlockKind::toggle, BlockKind::toggle},
       {"", "ab"},
       {0, 0}},
      {"empty toggle",
       inputBlock("A", BlockKind::toggle, ""),
       0,
       {BlockKind::toggle, BlockKind::paragraph},
       {"", ""},
       {0, 1}},
      {"table cell",
       tableBlock("A", {{"ab", "c"}}),
       1,
       {BlockKind::table},
       {""},
       {0},
       {{QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), "c"}}},
      {"image", inputBlock("A", BlockKind::image, ""), 1, {BlockKind::image, BlockKind::paragraph}, {"", ""}, {0, 0}},
      {"image, caret before it",
       inputBlock("A", BlockKind::image, ""),
       0,
       {BlockKind::image, BlockKind::paragraph},
       {"", ""},
       {0, 0}},
  };
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.name);
    // "Z" follows the tested block, so a new block has to be put between the two and not just at
    // the end.
    LiveEditor live({c.block, paragraph("Z", "end")});
    live.open();
    live.caretAt(c.caret);
    // Kept before the key is pressed, as the state a single undo has to restore in full.
    const std::vector<Block> before = live.stored();
    keyClick(live.view(), Qt::Key_Return, "\r");
    live.settle();
    std::vector<Block> stored = live.stored();
    // Counts "Z" as well. It stops the case here on a wrong number, since the loop below reads by
    // index.
    ASSERT_EQ(stored.size(), c.kinds.size() + 1);
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(stored[i].kind, c.kinds[i]) << i;
      EXPECT_EQ(stored[i].text, c.texts[i]) << i;
      EXPECT_EQ(stored[i].indent, c.indents[i]) << i;
    }
    // A new to-do after a finished one starts unticked. More than two blocks means that Return
    // really made one besides "Z".
    if (c.block.checked && stored.size() > 2) {
      EXPECT_FALSE(stored[1].checked);
    }
    if (!c.cells.empty()) {
      EXPECT_EQ(stored[0].cells, c.cells);
    }
    // A split changes one block and adds another, yet both have to be one step, or the single undo
    // below would restore only half.
    ASSERT_EQ(live.steps(), 1u);
    EXPECT_EQ(live.newestStep().label, "Insert block");
    undoInStore(live);
    EXPECT_EQ(live.stored(), before);
  }
}

// The separator U+2028 breaks the line without ending the paragraph, so "ab" stays one block with
// the same id's text on two lines.
TEST(EditorInputReturn, ShiftReturnIsALineSeparatorInsideTheBlock) {
  LiveEditor live({paragraph("A", "ab")});
  live.open();
  live.caretAt(1);
  keyClick(live.view(), Qt::Key_Return, "\r", Qt::ShiftModifier);
  live.settle();
  ASSERT_EQ(live.stored().size(), 1u);
  EXPECT_EQ(live.stored().front().text, QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"));
  EXPECT_EQ(live.newestStep().label, "Insert line break");
}

// ---- Tab ----

TEST(EditorInputTab, TabMakesASiblingAChildAndRespectsTheDeepestIndent) {
  // The text is "one", a line end, "two", so "two" starts at 4 and the caret at 5 is inside it.
  LiveEditor live({inputBlock("A", BlockKind::bullet, "one"), inputBlock("B", BlockKind::bullet, "two")});
  live.open();
  live.caretAt(5);
  keyClick(live.view(), Qt::Key_Tab, "\t");
  live.settle();
  EXPECT_EQ(live.stored()[1].indent, 1);
  EXPECT_EQ(live.newestStep().label, "Indent blocks");
  // The first block has no previous sibling.
  live.caretAt(0);
  // Without a sibling above there is no parent to move under. The refused Tab files no step, so
  // the count stays at the one from before.
  keyClick(live.view(), Qt::Key_Tab, "\t");
  live.settle();
  EXPECT_EQ(live.stored()[0].indent, 0);
  EXPECT_EQ(live.steps(), 1u);
}

// "B" could become a child of "A", but "C" at 32 lies beneath "B" and would have to move along to
// 33. The whole move is refused, not only the part for "C", and no step is filed.
TEST(EditorInputTab, NothingIndentsBeyondThirtyTwo) {
  LiveEditor live({paragraph("A", "a"), paragraph("B", "b"), inputBlock("C", BlockKind::paragraph, "c", 32)});
  live.open();
  live.caretAt(2);
  keyClick(live.view(), Qt::Key_Tab, "\t");
  live.settle();
  EXPECT_EQ(live.stored()[1].indent, 0);
  EXPECT_EQ(live.steps(), 0u);
}

// "B" starts at 4 and is the middle one of three children. Outdented in place it would take over
// "C", which is deeper and would then follow it. So it moves behind "C" first, and "C" remains a
// child of "P".
TEST(EditorInputTab, ShiftTabMovesAMiddleChildAfterItsSiblings) {
  LiveEditor live({paragraph("P", "p"), inputBlock("A", BlockKind::paragraph, "a", 1),
                   inputBlock("B", BlockKind::paragraph, "b", 1), inputBlock("C", BlockKind::paragraph, "c", 1)});
  live.open();
  live.caretAt(4);
  keyClick(live.view(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
  live.settle();
  std::vector<QString> order;
  for (const Block& block : live.stored()) order.push_back(block.id);
  EXPECT_EQ(order, (std::vector<QString>{"P", "A", "C", "B"}));
  EXPECT_EQ(live.stored()[3].indent, 0);
  EXPECT_EQ(live.newestStep().label, "Outdent blocks");
}

TEST(EditorInputTab, CodeLinesIndentAndOutdentKeepingTheSelection) {
  const QString ls(QChar(0x2028));
  // Code keeps its line ends as line feeds; the text shows separators.
  LiveEditor live({inputBlock("A", BlockKind::code, "ab\ncd\nef")});
  live.open();
  // The six characters from "b" to "e" touch three lines, and the first and last only in part.
  // Each touched line is indented whole.
  live.coordinator().setSelectedRange({1, 6});
  keyClick(live.view(), Qt::Key_Tab, "\t");
  live.settle();
  EXPECT_EQ(live.stored().front().text, "\tab\n\tcd\n\tef");
  EXPECT_EQ(live.newestStep().label, "Indent code");
  // The selection still runs from "b" to "e". It grows from 6 to 8 by the tabs of the second and
  // third line, while the first line's tab falls in front of it.
  EXPECT_EQ(live.view()->editorText().text(live.coordinator().selectedRange()), "b" + ls + "\tcd" + ls + "\te");
  keyClick(live.view(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
  live.settle();
  EXPECT_EQ(live.stored().front().text, "ab\ncd\nef");
  EXPECT_EQ(live.newestStep().label, "Outdent code");
}

// ---- deletion ----

TEST(EditorInputDeletion, AHeadingStartBecomesAParagraphThenJoins) {
  // Position 4 is the start of "two". The first Backspace there takes only the heading away, and
  // the paragraphs join with the second one, when no kind is left to remove.
  LiveEditor live({paragraph("A", "one"), inputBlock("B", BlockKind::heading2, "two")});
  live.open();
  live.caretAt(4);
  keyClick(live.view(), Qt::Key_Backspace);
  live.settle();
  EXPECT_EQ(storedKinds(live), (std::vector<BlockKind>{BlockKind::paragraph, BlockKind::paragraph}));
  keyClick(live.view(), Qt::Key_Backspace);
  live.settle();
  ASSERT_EQ(live.stored().size(), 1u);
  EXPECT_EQ(live.stored().front().text, "onetwo");
}

// Backspace at the start of an indented bullet takes the indent first; the bullet itself stays.
TEST(EditorInputDeletion, AnIndentedBlockOutdentsAndNothingIsPulledIntoATable) {
  LiveEditor live({paragraph("A", "one"), inputBlock("B", BlockKind::bullet, "two", 1)});
  live.open();
  live.caretAt(4);
  keyClick(live.view(), Qt::Key_Backspace);
  live.settle();
  EXPECT_EQ(live.stored()[1].indent, 0);
  EXPECT_EQ(live.stored()[1].kind, BlockKind::bullet);

  // Before the paragraph lies a table, and joining would pull its text into a cell. The key does
  // nothing there and files no step.
  LiveEditor table({Block::make("T", BlockKind::table, {}, {}, false, 0, {{"a", "b"}}), paragraph("P", "after")});
  table.open();
  const qsizetype start = table.coordinator().range("P")->location;
  table.caretAt(start);
  keyClick(table.view(), Qt::Key_Backspace);
  table.settle();
  EXPECT_EQ(table.stored().size(), 2u);
  EXPECT_EQ(table.stored()[1].text, "after");
  EXPECT_EQ(table.steps(), 0u);
}

// The two are selected as blocks, not as text, so Backspace removes them whole and leaves no empty
// paragraph in their place.
TEST(EditorInputDeletion, SelectedBlocksGoToTheTrashWithoutAQuestion) {
  LiveEditor live({paragraph("A", "one"), paragraph("B", "two"), paragraph("C", "three")});
  live.open();
  live.coordinator().selectWritingBlocks({"A", "B"});
  keyClick(live.view(), Qt::Key_Backspace);
  live.settle();
  ASSERT_EQ(live.stored().size(), 1u);
  EXPECT_EQ(live.stored().front().id, "C");
}

// ---- tables and code ----

TEST(EditorInputTables, TabInTheLastCellAddsARow) {
  LiveEditor live({Block::make("T", BlockKind::table, {}, {}, false, 0, {{"a", "b"}, {"c", "d"}}), paragraph("P", "")});
  live.open();
  live.caretAt(7); // in "d"
  keyClick(live.view(), Qt::Key_Tab, "\t");
  live.settle();
  EXPECT_EQ(live.stored().front().cells.size(), 3u);
  EXPECT_EQ(live.newestStep().label, "Add table row");
  // The caret moves on into the added row; rows count from 0, so the third one is 2.
  EXPECT_EQ(live.view()->input().tablesAndCode().tableCell()->row, 2);
}

TEST(EditorInputTables, CtrlReturnContinuesAfterALastTableAndAfterCode) {
  LiveEditor live({Block::make("T", BlockKind::table, {}, {}, false, 0, {{"a", "b"}})});
  live.open();
  live.caretAt(0);
  keyClick(live.view(), Qt::Key_Return, "\r", Qt::ControlModifier);
  live.settle();
  // A table is never last: a paragraph follows it already; the caret goes there.
  const std::vector<Block> stored = live.stored();
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(live.coordinator().currentID(), stored[1].id);

  // In code Shift+Return leaves the block instead of adding a line separator. The text after the
  // caret, "cd", moves into a new paragraph, which is put before the bullet.
  LiveEditor code({inputBlock("A", BlockKind::code, "abcd"), inputBlock("B", BlockKind::bullet, "x")});
  code.open();
  code.caretAt(2);
  keyClick(code.view(), Qt::Key_Return, "\r", Qt::ShiftModifier);
  code.settle();
  ASSERT_EQ(code.stored().size(), 3u);
  EXPECT_EQ(code.stored()[0].text, "ab");
  EXPECT_EQ(code.stored()[1].text, "cd");
  EXPECT_EQ(code.stored()[1].kind, BlockKind::paragraph);
  EXPECT_EQ(code.newestStep().label, "Continue after code");
}

// A selection from the middle of the first cell to the middle of the last
// one: every cell loses its selected text, none disappears, one undo step.
TEST(EditorInputTables, ASelectionAcrossCellsClearsEveryCellItReaches) {
  // The key press is a function, so that both ways of replacing the selection go through the same
  // checks.
  struct CrossCellCase {
    const char* name;
    std::function<void(QWidget*)> press;
    std::vector<std::vector<QString>> cells;
    QString label;
  };
  const std::vector<CrossCellCase> cases = {
      {"backspace",
       [](QWidget* view) { keyClick(view, Qt::Key_Backspace); },
       {{"a", ""}, {"f", "gh"}},
       QStringLiteral("Clear table cells")},
      {"typing",
       [](QWidget* view) { keyClicks(view, "z"); },
       {{"az", ""}, {"f", "gh"}},
       QStringLiteral("Replace table cells")},
  };
  for (const CrossCellCase& c : cases) {
    SCOPED_TRACE(c.name);
    LiveEditor live({paragraph("A", "x"),
                     Block::make("T", BlockKind::table, {}, {}, false, 0, {{"ab", "cd"}, {"ef", "gh"}}),
                     paragraph("P", "after")});
    live.open();
    const qsizetype table = live.coordinator().range("T")->location;
    // "a|b\ncd\ne|f": from inside the first cell to inside the third.
    live.coordinator().setSelectedRange({table + 1, 6});
    // Makes sure the view took the range as given. Cut down to one cell, it would test ordinary
    // deletion.
    ASSERT_EQ(live.view()->input().selection(), (TextRange{table + 1, 6}));
    ASSERT_TRUE(live.view()->input().tablesAndCode().hasCrossCellSelection());
    c.press(live.view());
    live.settle();
    ASSERT_EQ(live.stored().size(), 3u);
    // Only the selected part goes: "ab" keeps "a", "cd" is emptied but remains a cell, "ef" keeps
    // "f", and "gh" is not reached. Typed text lands where the selection began, which gives "az".
    EXPECT_EQ(live.stored()[1].cells, c.cells);
    EXPECT_EQ(live.stored()[2].text, "after");
    EXPECT_EQ(live.steps(), 1u);
    EXPECT_EQ(live.newestStep().label, c.label);
    undoInStore(live);
    EXPECT_EQ(live.stored()[1].cells, (std::vector<std::vector<QString>>{{"ab", "cd"}, {"ef", "gh"}}));
  }
}

// Plain text is stored as no language at all, while the preference remembers the choice by its
// name.
TEST(EditorInputTables, ChoosingPlaintextClearsTheLanguage) {
  Block code = inputBlock("A", BlockKind::code, "x");
  code.setCodeLanguage(QStringLiteral("swift"));
  LiveEditor live({code});
  live.open();
  live.view()->input().tablesAndCode().setCodeLanguage(QStringLiteral("plaintext"), "A");
  live.settle();
  EXPECT_FALSE(live.stored().front().codeLanguage());
  EXPECT_EQ(live.store->preferences().value("codeLanguage").toString(), "plaintext");
}

// ---- composition ----

TEST(EditorInputComposition, APreeditOverTwoBlocksCommitsAsOneParagraphWithTheFirstId) {
  LiveEditor live({paragraph("A", "one"), inputBlock("B", BlockKind::bullet, "two", 1), paragraph("C", "three")});
  live.open();
  live.coordinator().selectWritingBlocks({"A", "B"});
  // The provisional text stands in for both selected blocks in the view only; the checks that
  // follow read the library.
  sendPreedit(live.view(), "ka");
  live.settle();
  // Nothing reaches the library while the composition stands.
  EXPECT_EQ(live.stored().size(), 3u);
  EXPECT_EQ(live.steps(), 0u);
  sendCommit(live.view(), QStringLiteral("か"));
  live.settle();
  // The committed text takes over the id of "A" and is a plain paragraph; the bullet and its
  // indent go with "B". Replacing both is one step, so one undo brings three blocks back.
  ASSERT_EQ(live.stored().size(), 2u);
  EXPECT_EQ(live.stored()[0].id, "A");
  EXPECT_EQ(live.stored()[0].text, QStringLiteral("か"));
  EXPECT_EQ(live.stored()[0].kind, BlockKind::paragraph);
  EXPECT_EQ(live.newestStep().label, "Replace blocks");
  undoInStore(live);
  EXPECT_EQ(live.stored().size(), 3u);
}

TEST(EditorInputComposition, AnEmptyCommitChangesNothing) {
  LiveEditor live({paragraph("A", "one"), paragraph("B", "two")});
  live.open();
  live.coordinator().selectWritingBlocks({"A", "B"});
  sendPreedit(live.view(), "ka");
  // An empty preedit ends the composition without text. The two paragraphs must reappear as they
  // were, still selected as blocks, and with no undo step for the detour.
  sendPreedit(live.view(), "");
  live.settle();
  EXPECT_EQ(live.stored().size(), 2u);
  EXPECT_EQ(live.steps(), 0u);
  EXPECT_EQ(live.shownText(), "one\ntwo");
  EXPECT_TRUE(live.view()->structuralSelectionIDs().has_value());
}

// Typed as a key, this space would complete "# " and make a heading. From an input method it is
// kept as text.
TEST(EditorInputComposition, ACommittedCompositionIsNoMarkdownShortcut) {
  LiveEditor live({paragraph("A", "#")});
  live.open();
  live.caretAt(1);
  sendPreedit(live.view(), " ");
  sendCommit(live.view(), " ");
  live.settle();
  EXPECT_EQ(live.stored().front().kind, BlockKind::paragraph);
  EXPECT_EQ(live.stored().front().text, "# ");
}

// ---- Select All, Escape, history, formatting ----

TEST(EditorInputSelection, SelectAllWidensFromTheBlockToTheWriting) {
  // The caret at 5 is in "two", which covers 4 to 7. The first press selects that paragraph's
  // text, the second selects both as blocks, and a third has nothing wider to go to.
  LiveEditor live({paragraph("A", "one"), paragraph("B", "two")});
  live.open();
  live.caretAt(5);
  keyClick(live.view(), Qt::Key_A, {}, Qt::ControlModifier);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{4, 3}));
  keyClick(live.view(), Qt::Key_A, {}, Qt::ControlModifier);
  EXPECT_EQ(live.view()->structuralSelectionIDs(), (std::vector<QString>{"A", "B"}));
  const TextRange whole = live.coordinator().selectedRange();
  keyClick(live.view(), Qt::Key_A, {}, Qt::ControlModifier);
  EXPECT_EQ(live.coordinator().selectedRange(), whole);
  // Escape ends the block selection first.
  keyClick(live.view(), Qt::Key_Escape);
  EXPECT_FALSE(live.view()->structuralSelectionIDs());
}

TEST(EditorInputSelection, InATableCellThenTheTableThenEverything) {
  // The cell "ab" lies at 2 and the caret at 3 is inside it. Each call widens by one stage, from
  // the cell's text to the table as a block and then to all three blocks.
  LiveEditor live(
      {paragraph("A", "x"), Block::make("T", BlockKind::table, {}, {}, false, 0, {{"ab", "cd"}}), paragraph("P", "")});
  live.open();
  live.caretAt(3);
  EditorInput& input = live.view()->input();
  input.selections().selectAll();
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{2, 2}));
  input.selections().selectAll();
  EXPECT_EQ(live.view()->structuralSelectionIDs(), (std::vector<QString>{"T"}));
  input.selections().selectAll();
  EXPECT_EQ(live.view()->structuralSelectionIDs()->size(), 3u);
}

TEST(EditorInputHistory, CtrlZAndCtrlShiftZGoThroughTheStore) {
  LiveEditor live({paragraph("A", "")});
  live.open();
  live.caretAt(0);
  // Both letters are typed before settling, and a single undo takes them back together.
  keyClicks(live.view(), "hi");
  live.settle();
  EXPECT_EQ(live.stored().front().text, "hi");
  undoInStore(live);
  EXPECT_EQ(live.stored().front().text, "");
  keyClick(live.view(), Qt::Key_Z, {}, Qt::ControlModifier | Qt::ShiftModifier);
  live.settle();
  EXPECT_EQ(live.stored().front().text, "hi");
  // Redo has to reach the shown text as well as the library.
  EXPECT_EQ(live.shownText(), "hi");
}

// Only "abc" is bold at first. A mixed selection is made bold throughout, and the result is one
// mark of length 6, not two that touch. With all of it bold, the same key removes the mark.
TEST(EditorInputFormatting, CtrlBOnAMixedSelectionBoldsAllThenNone) {
  TextMark bold;
  bold.start = 0;
  bold.length = 3;
  bold.bold = true;
  LiveEditor live({Block::make("A", BlockKind::paragraph, "abcdef", {bold})});
  live.open();
  live.coordinator().setSelectedRange({0, 6});
  keyClick(live.view(), Qt::Key_B, {}, Qt::ControlModifier);
  live.settle();
  ASSERT_EQ(live.stored().front().marks.size(), 1u);
  EXPECT_EQ(live.stored().front().marks.front().length, 6);
  EXPECT_EQ(live.newestStep().label, "Bold");
  keyClick(live.view(), Qt::Key_B, {}, Qt::ControlModifier);
  live.settle();
  EXPECT_TRUE(live.stored().front().marks.empty());
}

TEST(EditorInputFormatting, ItalicAndCodeOverTwoParagraphsAndHeadingsKeepTheirWeight) {
  LiveEditor live({inputBlock("A", BlockKind::heading1, "Big"), paragraph("B", "small")});
  live.open();
  // Nine characters: "Big", the line end and "small". The selection crosses two blocks, and each
  // gets a mark of its own.
  live.coordinator().setSelectedRange({0, 9});
  keyClick(live.view(), Qt::Key_E, {}, Qt::ControlModifier);
  live.settle();
  EXPECT_TRUE(live.stored()[0].marks.front().code);
  EXPECT_TRUE(live.stored()[1].marks.front().code);
  EXPECT_EQ(live.newestStep().label, "Inline code");

  // Bold on a heading is a mark separate from its kind. The first press stores one, the second
  // removes it, and the block stays a heading.
  LiveEditor heading({inputBlock("A", BlockKind::heading1, "Big")});
  heading.open();
  heading.coordinator().setSelectedRange({0, 3});
  keyClick(heading.view(), Qt::Key_B, {}, Qt::ControlModifier);
  heading.settle();
  ASSERT_EQ(heading.stored().front().marks.size(), 1u);
  keyClick(heading.view(), Qt::Key_B, {}, Qt::ControlModifier);
  heading.settle();
  EXPECT_TRUE(heading.stored().front().marks.empty());
  EXPECT_EQ(heading.stored().front().kind, BlockKind::heading1);
}

// Code takes no marks, so the shortcut must neither style the text nor leave an empty undo step.
TEST(EditorInputFormatting, NothingFormatsInsideACodeBlock) {
  LiveEditor live({inputBlock("A", BlockKind::code, "abc")});
  live.open();
  live.coordinator().setSelectedRange({0, 2});
  keyClick(live.view(), Qt::Key_B, {}, Qt::ControlModifier);
  live.settle();
  EXPECT_TRUE(live.stored().front().marks.empty());
  EXPECT_EQ(live.steps(), 0u);
}

// ---- the pointer ----

QPointF pointOfCharacter(BlockTextView* view, qsizetype at) {
  // The cursor counts in document positions, which can differ from those of the editor text, so
  // the position is converted first.
  QTextCursor cursor(view->document());
  cursor.setPosition(view->editorText().documentPosition(at));
  const QRect rect = view->cursorRect(cursor);
  // Three pixels right of the caret's edge, so that the point falls on the character and not on
  // the border with the one before.
  return QPointF(rect.left() + 3, rect.center().y());
}

// A release reports no button as still held, as Qt does for a real one; press and move report the
// left button.
void sendMouse(QWidget* viewport, QEvent::Type type, QPointF point) {
  QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

TEST(EditorInputPointer, ALinkOpensOnAClickWithinThreePixelsOnly) {
  TextMark link;
  link.start = 4;
  link.length = 4;
  link.link = QStringLiteral("https://example.com/");
  LiveEditor live({Block::make("A", BlockKind::paragraph, "see site now", {link})});
  live.open();
  std::vector<QString> opened;
  // Replaces the opening of links, so the test only records the address.
  live.view()->input().pointer().openLink = [&](const QString& address) { opened.push_back(address); };
  QWidget* viewport = live.view()->viewport();
  // "site" covers 4 to 8, so character 5 is inside the link.
  const QPointF at = pointOfCharacter(live.view(), 5);
  sendMouse(viewport, QEvent::MouseButtonPress, at);
  sendMouse(viewport, QEvent::MouseButtonRelease, at + QPointF(2, 0));
  EXPECT_EQ(opened, (std::vector<QString>{"https://example.com/"}));
  // Six pixels of movement make it a drag, and the list keeps the one address from the click
  // before, which moved by two.
  sendMouse(viewport, QEvent::MouseButtonPress, at);
  sendMouse(viewport, QEvent::MouseMove, at + QPointF(6, 0));
  sendMouse(viewport, QEvent::MouseButtonRelease, at + QPointF(6, 0));
  EXPECT_EQ(opened.size(), 1u);
}

TEST(EditorInputPointer, ARefusedAddressIsNoLink) {
  TextMark link;
  link.start = 0;
  link.length = 3;
  link.link = QStringLiteral("not a link");
  LiveEditor live({Block::make("A", BlockKind::paragraph, "abc", {link})});
  live.open();
  // The mark does carry an address, but not one accepted as a link. Both a position inside it and
  // the one at its end report no link.
  EXPECT_FALSE(live.view()->input().pointer().linkRange(1));
  EXPECT_FALSE(live.view()->input().pointer().linkRange(3));
}

// ---- read-only ----

TEST(EditorInputReadOnly, EditingKeysDoNothing) {
  LiveEditor live({paragraph("A", "one")});
  live.open();
  live.view()->setReadOnly(true);
  live.caretAt(3);
  // Typing, both forms of Return and Backspace are each tried on the same text, since one that
  // slipped through would change it or file a step.
  keyClicks(live.view(), "x");
  keyClick(live.view(), Qt::Key_Return, "\r");
  keyClick(live.view(), Qt::Key_Return, "\r", Qt::ControlModifier);
  keyClick(live.view(), Qt::Key_Backspace);
  live.settle();
  EXPECT_EQ(live.shownText(), "one");
  EXPECT_EQ(live.steps(), 0u);
}

TEST(EditorInputReadOnly, KeysStillMoveTheCaretAndSelect) {
  LiveEditor live({paragraph("A", "one"), paragraph("B", "two")});
  live.open();
  live.view()->setReadOnly(true);
  live.caretAt(0);
  keyClick(live.view(), Qt::Key_Right);
  // Read-only still has a caret: Right moves it to 1, and two steps with Shift then select from 1
  // to 3.
  EXPECT_EQ(live.view()->input().selection(), (TextRange{1, 0}));
  keyClick(live.view(), Qt::Key_Right, {}, Qt::ShiftModifier);
  keyClick(live.view(), Qt::Key_Right, {}, Qt::ShiftModifier);
  EXPECT_EQ(live.view()->input().selection(), (TextRange{1, 2}));
  keyClick(live.view(), Qt::Key_Down);
  // "B" starts at 4. Only the paragraph is checked, because the column that Down arrives at
  // depends on the widths of the letters.
  EXPECT_GE(live.view()->input().selection().location, 4);
  // Set back to editable, the view edits again.
  live.view()->setReadOnly(false);
  EXPECT_TRUE(live.view()->textInteractionFlags() & Qt::TextEditable);
  EXPECT_EQ(live.steps(), 0u);
}

} // namespace
} // namespace velmora::testing

// The editor text over a QTextDocument agrees with the one in memory, and
// the document holds real tables, objects and paragraphs.
#include "EditorTestSupport.h"

#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorProjection.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/TableParts.h"
#include "Velmora/editor/document/WritingPalette.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <random>

namespace velmora::testing {
namespace {

// Checks DocumentEditorText, the editor text kept in a QTextDocument, against two references: the
// text in memory after the same edits, and a fresh rendering or reading of the same content.
// Blocks are rendered to attributed text, put in a holder, edited directly or through
// EditorProjection::update, then compared by snapshot and decoded blocks. Text positions count
// only the writing, while document positions also count what Qt needs around tables, so the tests
// convert between them. This helper collects the tables that stand directly in the document's root
// frame, which is how the tests see the real layout.
std::vector<QTextTable*> tablesOf(QTextDocument* document) {
  std::vector<QTextTable*> tables;
  for (QTextFrame* frame : document->rootFrame()->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(frame)) tables.push_back(table);
  return tables;
}

Block table(const QString& id, std::vector<std::vector<QString>> cells) {
  Block made = block(id, BlockKind::table);
  made.cells = std::move(cells);
  return made;
}

// A table between two paragraphs, and the same with the table's rows `after`.
std::pair<std::vector<Block>, std::vector<Block>>
tableBetweenParagraphs(const std::vector<std::vector<QString>>& cells, const std::vector<std::vector<QString>>& after) {
  const std::vector<Block> before = {block("P", BlockKind::paragraph, "p"), table("T", cells),
                                     block("Q", BlockKind::paragraph, "q")};
  // Copied from `before`, so identifiers and paragraphs are equal and the two lists differ in the
  // table's cells alone.
  std::vector<Block> changed = before;
  changed[1].cells = after;
  return {before, changed};
}

// Both implementations after the same steps and a decoding pass (which
// makes paragraph keys whole again where the text in memory kept them per
// character) hold the same text and read as the same blocks.
void expectSame(const std::function<void(EditorText&)>& steps, const AttributedText& start) {
  // Both start from the same attributed text, so a later difference comes from the steps.
  TextHolder memory(Holder::memory, start), document(Holder::document, start);
  steps(*memory);
  steps(*document);
  // Each side counts its own identifiers. With one shared counter the second decoding would get
  // other new identifiers than the first, and equal texts would compare as different.
  CountingIdentifiers memoryIDs, documentIDs;
  EXPECT_EQ(BlockTypography::decode(*document, document->trailingAttributes(), std::ref(documentIDs)),
            BlockTypography::decode(*memory, memory->trailingAttributes(), std::ref(memoryIDs)));
  // Comes after the decoding on purpose, since decoding also settles the paragraph keys in the
  // texts; compared earlier, merged paragraphs could differ in them.
  EXPECT_EQ(snapshot(*document), snapshot(*memory));
  document.document()->documentLayout()->documentSize(); // lays out without trouble
}

TEST(DocumentEditorText, TablesAreTextTablesAndPositionsMatch) {
  const std::vector<std::vector<Block>> lists = {
      {table("T", {{"a", "b"}, {"c", "d"}})},
      {table("T", {{"a"}}), table("U", {{"b", "c"}})},
      {block("P", BlockKind::paragraph, "p"), table("T", {{"a"}}), block("Q", BlockKind::heading1, "q")},
      fixtureBlocks(),
  };
  // One count for each list above, in the same order; a case added there needs its count here.
  const std::vector<std::size_t> tableCounts = {1, 2, 1, 1};
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const AttributedText rendered = BlockTypography::render(lists[i], testContext());
    TextHolder document(Holder::document, rendered);
    EXPECT_EQ(document->length(), rendered.length());
    EXPECT_EQ(snapshot(*document), snapshot(rendered)) << "list " << i;
    EXPECT_EQ(tablesOf(document.document()).size(), tableCounts[i]) << "list " << i;
    // Runs up to and including the length, since the end of the text is a valid caret position
    // too.
    for (qsizetype at = 0; at <= rendered.length(); ++at)
      ASSERT_EQ(document->paragraphRange(at), MemoryEditorText(rendered).paragraphRange(at))
          << "list " << i << " at " << at;
  }
  TextHolder fixture(Holder::document, BlockTypography::render(fixtureBlocks(), testContext()));
  // The fixture's only table; the counts above have already shown that there is one.
  QTextTable* grid = tablesOf(fixture.document()).front();
  EXPECT_EQ(grid->rows(), 3);
  EXPECT_EQ(grid->columns(), 2);
  EXPECT_EQ(grid->cellAt(2, 1).firstCursorPosition().block().text(), "41");
  // Cells keep their own look beside their first line's attributes.
  EXPECT_EQ(grid->cellAt(1, 1).format().toTableCellFormat().topPadding(), 10);
  EXPECT_GT(grid->cellAt(1, 0).format().background().color().alpha(), 0); // header column
  // A body cell has no background brush at all, unlike the header cell beside it.
  EXPECT_EQ(grid->cellAt(1, 1).format().background().style(), Qt::NoBrush);
  EXPECT_FALSE(fixture.document()->isUndoRedoEnabled());
}

TEST(DocumentEditorText, EditsAgreeWithTheTextInMemory) {
  // Positions in the rendered text: "alpha" is 0 to 4, "beta" 6 to 9, the cells "x" and "y" are 11
  // and 13, and "gamma" starts at 15, with a line end after each before the last. The ranges below
  // rest on this, so {11, 4} is the whole table.
  const std::vector<Block> blocks = {block("A", BlockKind::paragraph, "alpha"), block("B", BlockKind::heading2, "beta"),
                                     table("T", {{"x", "y"}}), block("C", BlockKind::todo, "gamma")};
  const AttributedText start = BlockTypography::render(blocks, testContext());
  const EditorAttributes quote = BlockTypography::attributes(block("Q", BlockKind::quote), false);
  expectSame([](EditorText& text) { text.replace({1, 2}, AttributedText(u"LP", text.attributes(1))); }, start);
  // Takes "ha", the line end and "be", so one replacement joins two paragraphs and splits the
  // result again at the new line end.
  expectSame([&](EditorText& text) { text.replace({3, 5}, AttributedText(u"new\nlines", quote)); }, start);
  // Removes both paragraphs with their line ends, which leaves the table first in the document.
  expectSame([&](EditorText& text) { text.replace({0, 11}, AttributedText()); }, start);
  expectSame([&](EditorText& text) { text.replace({11, 4}, AttributedText()); }, start); // the table goes
  expectSame([&](EditorText& text) { text.setAttributes({6, 5}, quote); }, start);
  expectSame(
      [&](EditorText& text) {
        text.addAttributes({0, 3}, {{EditorKey::inlineCode, true}});
        text.removeAttribute({0, 5}, EditorKey::inlineBold);
      },
      start);
  // The empty last paragraph has no character to carry its attributes, so they live in the
  // trailing attributes, and setting those must change the paragraph.
  const std::vector<Block> endingEmpty = {blocks[0], block("E", BlockKind::todo)};
  expectSame([&](EditorText& text) { text.setTrailingAttributes(quote); },
             BlockTypography::render(endingEmpty, testContext()));
  // Cells of another table object: the table is laid out again, whole.
  const AttributedText other =
      BlockTypography::render(std::vector<Block>{table("T", {{"x", "y"}, {"z", "w"}})}, testContext());
  expectSame([&](EditorText& text) { text.replace({11, 4}, other); }, start);
}

// A row added or taken away by a patch that keeps the table's unchanged
// cells (their old attributes equal the new ones): still one table, its
// rows in order, as a fresh rendering lays it out.
TEST(DocumentEditorText, PatchedRowsKeepTheTableWhole) {
  const std::vector<std::vector<QString>> cells = {{"h1", "h2"}, {"a", "b"}, {"c", "d"}};
  struct Case {
    const char* name;
    std::vector<std::vector<QString>> after;
  };
  const std::vector<Case> cases = {
      {"inserted below the first", {{"h1", "h2"}, {"", ""}, {"a", "b"}, {"c", "d"}}},
      {"inserted above the first", {{"", ""}, {"h1", "h2"}, {"a", "b"}, {"c", "d"}}},
      {"added at the end", {{"h1", "h2"}, {"a", "b"}, {"c", "d"}, {"", ""}}},
      {"the middle taken away", {{"h1", "h2"}, {"c", "d"}}},
  };
  for (const Case& c : cases) {
    const auto [before, after] = tableBetweenParagraphs(cells, c.after);
    TextHolder document(Holder::document, BlockTypography::render(before, testContext()));
    // True means the text was patched from one list to the other; the checks below would say
    // nothing about patching without it.
    ASSERT_TRUE(EditorProjection::update(*document, before, after, testContext())) << c.name;
    const std::vector<QTextTable*> tables = tablesOf(document.document());
    // A row patched in wrongly could split the table in two, which the text alone would not show.
    ASSERT_EQ(tables.size(), 1u) << c.name;
    ASSERT_EQ(tables.front()->rows(), static_cast<int>(c.after.size())) << c.name;
    ASSERT_EQ(tables.front()->columns(), 2) << c.name;
    // Reads the cells by row and column, so a row that holds the right text in the wrong place is
    // found.
    for (int row = 0; row < tables.front()->rows(); ++row)
      for (int column = 0; column < 2; ++column)
        EXPECT_EQ(tables.front()->cellAt(row, column).firstCursorPosition().block().text(),
                  c.after[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
            << c.name << " " << row << "," << column;
    EXPECT_EQ(snapshot(*document), snapshot(BlockTypography::render(after, testContext()))) << c.name;
  }
}

TEST(DocumentEditorText, TypingIsTheLastLineWithTheCaretsFormat) {
  // Empty but checked: with no characters, both its kind and its tick can be read only from the
  // attributes of the last line.
  Block todo = block("T", BlockKind::todo);
  todo.checked = true;
  TextHolder document(
      Holder::document,
      BlockTypography::render(std::vector<Block>{block("P", BlockKind::paragraph, "p"), todo}, testContext()));
  // The caret's format carries bold and nothing of the paragraph, so the block identifier found
  // below must come from the last line.
  QTextCharFormat caret;
  caret.setProperty(static_cast<int>(EditorKey::inlineBold), true);
  const EditorAttributes typing = static_cast<DocumentEditorText&>(*document).typingAttributes(caret);
  EXPECT_EQ(EditorValueReading::string(typing, EditorKey::blockID), "T");
  EXPECT_TRUE(EditorValueReading::isTrue(typing, EditorKey::inlineBold));
  // The typing attributes stand in for the trailing ones here. Bold leaves no mark on the decoded
  // block, because there is no text for it to cover.
  EXPECT_EQ(BlockTypography::decode(*document, typing).back(), todo);
}

TEST(DocumentEditorText, ObjectsAreDrawnByTheEditor) {
  Block image = block("I", BlockKind::image, "caption");
  TextHolder document(Holder::document, BlockTypography::render(std::vector<Block>{image}, testContext()));
  const QTextBlock first = document.document()->begin();
  // The image is the first character of its paragraph, so the first fragment is the object and not
  // the caption.
  const QTextFragment fragment = first.begin().fragment();
  EXPECT_EQ(fragment.charFormat().objectType(), kEditorObjectType);
  // Qt's layout asks the handler registered for an object type for its size and drawing; without
  // one the image would take up no room and not appear.
  EXPECT_NE(document.document()->documentLayout()->handlerForObject(kEditorObjectType), nullptr);
  EXPECT_GT(document.document()->documentLayout()->documentSize().height(), 0);
}

TEST(DocumentEditorText, AnotherAppearanceRecoloursWithoutChangingAttributes) {
  Block quote = block("Q", BlockKind::quote, "quoted");
  // Only "qu" is highlighted, so those two characters form the first fragment, which is read
  // below.
  quote.marks = {TextMark{.start = 0, .length = 2}};
  quote.marks[0].highlight = WritingColor::blue;
  const std::vector<Block> blocks = {quote, table("T", {{"h"}, {"c"}})};
  TextHolder document(Holder::document, BlockTypography::render(blocks, testContext()));
  auto& text = static_cast<DocumentEditorText&>(*document);
  const TextSnapshot before = snapshot(text);
  const EditorAppearance dark{true, false};
  text.setAppearance(dark);
  // Colours are derived from the attributes and the appearance, so a switch may touch formats but
  // not what the text reads as.
  EXPECT_EQ(snapshot(text), before);
  const QTextBlock first = document.document()->begin();
  const QTextCharFormat marked = first.begin().fragment().charFormat();
  EXPECT_EQ(marked.foreground().color(), WritingPalette::mutedInk(dark));
  // rgb() leaves the alpha out, so this compares the hue and not how strongly the highlight is
  // laid on.
  EXPECT_EQ(marked.background().color().rgb(), WritingPalette::ink(WritingColor::blue, dark).rgb());
  QTextTable* grid = tablesOf(document.document()).front();
  EXPECT_EQ(grid->cellAt(0, 0).format().background().color().rgb(), QColor(255, 255, 255).rgb());
}

TEST(DocumentEditorText, TextFromElsewhereReadsItsFontsAndLinks) {
  // Qt's fonts and text layout need a running application object before a document is used.
  guiApplication();
  QTextDocument document;
  QTextCursor cursor(&document);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  // Only Qt's own formats are set, none of the editor's keys, so bold has to be read from the font
  // weight and the link from the anchor.
  cursor.insertText("bold", bold);
  QTextCharFormat link;
  link.setAnchor(true);
  link.setAnchorHref("https://example.com/x");
  cursor.insertText("link", link);
  DocumentEditorText text(&document);
  CountingIdentifiers ids;
  const std::vector<Block> blocks = BlockTypography::decode(text, {}, std::ref(ids));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].text, "boldlink");
  TextMark expectedLink{.start = 4, .length = 4};
  expectedLink.link = QStringLiteral("https://example.com/x");
  EXPECT_EQ(blocks[0].marks, (std::vector<TextMark>{TextMark{.start = 0, .length = 4, .bold = true}, expectedLink}));
  // Decoding writes the identifiers it hands out back into the text, so the paragraph that had
  // none now carries the counter's first one.
  EXPECT_EQ(EditorValueReading::string(text.attributes(0), EditorKey::blockID), "N1");
}

// Three cells a row, named by row number: numberedRows(2, 900) gives r900, s900, t900 and r901,
// s901, t901. A row out of place shows by its name.
std::vector<std::vector<QString>> numberedRows(int count, int from = 0) {
  std::vector<std::vector<QString>> rows;
  for (int row = from; row < from + count; ++row)
    rows.push_back({QStringLiteral("r%1").arg(row), QStringLiteral("s%1").arg(row), QStringLiteral("t%1").arg(row)});
  return rows;
}

// A long table is laid out as text tables of at most kCellsPerTextTable
// cells, one under another, joined: the space between two is a joint (a
// filler without height), and only the first keeps its space above and the
// last its space below. Checks that, and that the parts hold `rows` in order.
void expectJoinedParts(QTextDocument* document, const std::vector<std::vector<QString>>& rows, const char* name) {
  const std::vector<QTextTable*> parts = tablesOf(document);
  ASSERT_FALSE(parts.empty()) << name;
  // Rows are gathered from all parts in turn, so that they can be compared with `rows` as if the
  // table were one.
  std::vector<std::vector<QString>> shown;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    QTextTable* part = parts[i];
    EXPECT_LE(part->rows() * part->columns(), kCellsPerTextTable) << name << " part " << i;
    for (int row = 0; row < part->rows(); ++row) {
      shown.emplace_back();
      for (int column = 0; column < part->columns(); ++column)
        shown.back().push_back(part->cellAt(row, column).firstCursorPosition().block().text());
    }
    const QTextTableFormat format = part->format();
    EXPECT_EQ(format.topMargin() <= 0, i > 0) << name << " part " << i;
    EXPECT_EQ(format.bottomMargin() == 0, i + 1 < parts.size()) << name << " part " << i;
    // The part's last position is still inside its last cell; one further is the block that
    // follows the table.
    const QTextBlock after = document->findBlock(part->lastPosition() + 1);
    EXPECT_EQ(DocumentFormats::isJoint(after.blockFormat()), i + 1 < parts.size()) << name << " part " << i;
    EXPECT_EQ(isJointBetweenParts(after), i + 1 < parts.size()) << name << " part " << i;
    if (i + 1 < parts.size()) {
      // Exactly one block stands between two parts: the next block is already the first cell of
      // the next part.
      EXPECT_EQ(after.next().position(), parts[i + 1]->firstPosition()) << name << " part " << i;
    }
  }
  // Compared as a bool so that a failure prints the counts and not every cell of a long table.
  EXPECT_TRUE(shown == rows) << name << ": " << shown.size() << " rows shown of " << rows.size() << " in "
                             << parts.size() << " parts";
}

// Rows added, taken away and changed around the joints of a long table:
// it reads as a fresh rendering does, in joined parts; and edits of its text
// across joints agree with the text in memory.
TEST(DocumentEditorText, ALongTableIsLaidOutInJoinedPartsThatReadAsOne) {
  // Rows of three cells that fit in one text table. With ten rows more than three full parts, the
  // table needs at least four, so there are joints on both sides of a part.
  const int perPart = kCellsPerTextTable / 3;
  const std::vector<std::vector<QString>> cells = numberedRows(3 * perPart + 10);
  // Takes the rows by value and returns the changed copy, so `cells` stays the same start for each
  // case.
  const auto with = [](std::vector<std::vector<QString>> rows, std::size_t at,
                       const std::vector<std::vector<QString>>& inserted) {
    rows.insert(rows.begin() + std::ptrdiff_t(at), inserted.begin(), inserted.end());
    return rows;
  };
  const auto without = [](std::vector<std::vector<QString>> rows, std::size_t at, std::size_t count) {
    rows.erase(rows.begin() + std::ptrdiff_t(at), rows.begin() + std::ptrdiff_t(at + count));
    return rows;
  };
  std::vector<std::vector<QString>> edited = cells;
  // Index perPart is the first row after a full first part and perPart - 1 the last row in it, so
  // the two changes lie on either side of the joint.
  edited[std::size_t(perPart)][1] = QStringLiteral("changed");
  edited[std::size_t(perPart) - 1][2] = QStringLiteral("too");
  struct Case {
    const char* name;
    std::vector<std::vector<QString>> after;
  };
  // The removal across a joint takes five rows from perPart - 2, two above the joint and three
  // below. Taking all but one row must bring the table back to a single part.
  const std::vector<Case> cases = {
      {"rows added at the end", with(cells, cells.size(), numberedRows(perPart + 5, 900))},
      {"rows inserted at a joint", with(cells, std::size_t(perPart), numberedRows(7, 900))},
      {"a row inserted inside a part", with(cells, std::size_t(perPart) + 3, numberedRows(1, 900))},
      {"rows taken away across a joint", without(cells, std::size_t(perPart) - 2, 5)},
      {"a whole part taken away", without(cells, std::size_t(perPart), std::size_t(perPart))},
      {"all but a row taken away", without(cells, 1, cells.size() - 1)},
      {"cells changed on both sides of a joint", edited},
  };
  for (const Case& c : cases) {
    const auto [before, after] = tableBetweenParagraphs(cells, c.after);
    TextHolder document(Holder::document, BlockTypography::render(before, testContext()));
    expectJoinedParts(document.document(), cells, "before");
    ASSERT_TRUE(EditorProjection::update(*document, before, after, testContext())) << c.name;
    expectJoinedParts(document.document(), c.after, c.name);
    EXPECT_EQ(snapshot(*document), snapshot(BlockTypography::render(after, testContext()))) << c.name;
    // A second text made over the same document has followed no edit, so it shows whether the
    // patched one's bookkeeping still matches what the document holds.
    DocumentEditorText fresh(document.document());
    EXPECT_EQ(snapshot(fresh), snapshot(*document)) << c.name;
  }

  // The rows stand as evenly across a joint as inside a part.
  {
    TextHolder laid(Holder::document, BlockTypography::render(std::vector<Block>{table("T", cells)}, testContext()));
    QAbstractTextDocumentLayout* layout = laid.document()->documentLayout();
    const std::vector<QTextTable*> parts = tablesOf(laid.document());
    ASSERT_GE(parts.size(), 2u);
    const auto top = [&](QTextTable* part, int row) {
      return layout->blockBoundingRect(part->cellAt(row, 0).firstCursorPosition().block()).top();
    };
    const int last = parts[0]->rows() - 1;
    // Each cell is one line, so rows are equally high; the step from the first part's last row to
    // the second part's first must equal the step just above it.
    EXPECT_DOUBLE_EQ(top(parts[1], 0) - top(parts[0], last), top(parts[0], last) - top(parts[0], last - 1));
  }

  // A table that grows a step of rows at a time, as a large paste shows it,
  // at the end of the writing and before a paragraph.
  for (const bool last : {true, false}) {
    std::vector<Block> shown = {block("P", BlockKind::paragraph, "p")};
    if (!last) shown.push_back(block("Z", BlockKind::paragraph, "z"));
    TextHolder growing(Holder::document, BlockTypography::render(shown, testContext()));
    // The last step is the largest multiple of 40 up to 3 * perPart + 40, which is always more
    // than three full parts, so the growth passes three joints.
    for (int rows = 40; rows <= 3 * perPart + 40; rows += 40) {
      std::vector<Block> next = shown;
      // The table takes the paragraph's identifier, so the first step turns a paragraph into a
      // table and the later ones add rows to it.
      next[0] = table("P", numberedRows(rows));
      ASSERT_TRUE(EditorProjection::update(*growing, shown, next, testContext())) << rows;
      // Each update must be given the list the text shows at that moment, so the list just shown
      // becomes the next one's start.
      shown = next;
      expectJoinedParts(growing.document(), numberedRows(rows), last ? "growing last" : "growing");
      ASSERT_EQ(snapshot(*growing), snapshot(BlockTypography::render(shown, testContext()))) << rows;
    }
  }

  // Text edits across the joints, as the editor makes them: they read as
  // the same blocks as in memory (where a merged paragraph keeps each
  // character's own keys until decoded), and the document as a fresh
  // reading of it does.
  const AttributedText start = BlockTypography::render(
      std::vector<Block>{block("P", BlockKind::paragraph, "p"), table("T", cells)}, testContext());
  // Laid out only to learn where the joint falls; the edits below run on texts of their own.
  TextHolder probe(Holder::document, start);
  const std::vector<QTextTable*> parts = tablesOf(probe.document());
  ASSERT_GE(parts.size(), 3u);
  // The text position of the second part's first cell. The joint's filler is not part of the
  // writing, so the character just before is the line end of the first part's last cell.
  const qsizetype joint = static_cast<const DocumentEditorText&>(*probe).textPosition(parts[1]->firstPosition());
  // Ranges reach over the joint from both sides, except the typed "k", which is inserted with no
  // length right where one part ends and the next begins. Position 2 is the first character of the
  // table, after "p" and its line end, so the last edit gives the text around the joint the
  // attributes of a distant cell.
  const std::vector<std::pair<const char*, std::function<void(EditorText&)>>> edits = {
      {"removed across",
       [&](EditorText& text) {
         text.replace({joint - 3, 6}, AttributedText());
       }},
      {"lines across",
       [&](EditorText& text) {
         text.replace({joint - 1, 2}, AttributedText(u"one\ntwo", text.attributes(joint)));
       }},
      {"typed at",
       [&](EditorText& text) {
         text.replace({joint, 0}, AttributedText(u"k", text.attributes(joint)));
       }},
      {"attributes across",
       [&](EditorText& text) {
         text.setAttributes({joint - 4, 8}, text.attributes(2));
       }},
  };
  for (const auto& [name, edit] : edits) {
    // Both texts are made anew for each edit, because `joint` is true only for the unedited start.
    TextHolder memory(Holder::memory, start), document(Holder::document, start);
    edit(*memory);
    edit(*document);
    CountingIdentifiers memoryIDs, documentIDs;
    EXPECT_EQ(BlockTypography::decode(*document, document->trailingAttributes(), std::ref(documentIDs)),
              BlockTypography::decode(*memory, memory->trailingAttributes(), std::ref(memoryIDs)))
        << name;
    DocumentEditorText fresh(document.document());
    EXPECT_EQ(snapshot(fresh), snapshot(*document)) << name;
  }
}

// The blocks the document holds only to stand beside tables are followed
// through each edit, not found again by a walk of every table: after random
// edits that add, split, join and remove tables and paragraphs, the text
// reads exactly as a text made afresh over the same document reads it.
TEST(DocumentEditorText, PositionsFollowEveryEditAsAFreshReadingFindsThem) {
  // One fixed seed, so a failing step comes again on the next run with the same library.
  std::mt19937 random(7);
  const auto pick = [&](qsizetype low, qsizetype high) {
    // The upper bound is never let below the lower one, since the distribution requires an ordered
    // range.
    return std::uniform_int_distribution<qsizetype>(low, std::max(low, high))(random);
  };
  // A table long enough to be laid out in two parts among them.
  const std::vector<Block> start = {block("A", BlockKind::paragraph, "alpha"),
                                    table("T", {{"x", "y"}, {"z", "w"}}),
                                    block("B", BlockKind::heading2, "beta"),
                                    table("U", {{"u"}}),
                                    block("C", BlockKind::todo, "gamma"),
                                    table("V", {{"v", "w"}}),
                                    table("L", numberedRows(kCellsPerTextTable / 3 + 4))};
  TextHolder document(Holder::document, BlockTypography::render(start, testContext()));
  EditorText& text = *document;
  int tables = 0;
  for (int step = 0; step < 300; ++step) {
    const qsizetype length = text.length();
    const qsizetype from = pick(0, length);
    // At most 12 characters are replaced, cut off at the end of the text; from == to makes a plain
    // insertion.
    const qsizetype to = std::min(length, from + pick(0, 12));
    // At the very end there is no character to read, so the last one's attributes serve; an empty
    // text gives none.
    const EditorAttributes here = length > 0 ? text.attributes(std::min(from, length - 1)) : EditorAttributes();
    switch (pick(0, 4)) {
    case 0: text.replace({from, to - from}, AttributedText(u"k", here)); break;
    case 1: text.replace({from, to - from}, AttributedText(u"one\ntwo", here)); break;
    case 2: {
      const std::vector<Block> inserted = {block(QStringLiteral("P%1").arg(step), BlockKind::paragraph, "p"),
                                           table(QStringLiteral("T%1").arg(step), {{"a", "b"}})};
      // Blocks rendered into any place, even the middle of a cell or paragraph, are what splits
      // tables and puts new ones side by side.
      text.replace({from, to - from}, BlockTypography::render(inserted, testContext()));
      ++tables;
      break;
    }
    case 3: text.replace({from, to - from}, AttributedText()); break;
    default:
      // All the starting blocks but the last, the long table, so that the text does not grow by a
      // whole long table each time this is drawn.
      text.replace({from, to - from},
                   BlockTypography::render(std::span<const Block>(start).first(start.size() - 1), testContext()));
    }
    // Made after each edit, so the first step at which the followed positions go wrong is the one
    // reported.
    DocumentEditorText fresh(document.document());
    ASSERT_EQ(text.length(), fresh.length()) << "step " << step;
    ASSERT_EQ(snapshot(text), snapshot(fresh)) << "step " << step;
    const auto& followed = static_cast<const DocumentEditorText&>(text);
    // Snapshots do not show where characters lie in the document, so each position is mapped
    // through both texts, the end included.
    for (qsizetype at = 0; at <= text.length(); ++at) {
      ASSERT_EQ(followed.documentPosition(at), fresh.documentPosition(at)) << "step " << step << " at " << at;
      ASSERT_EQ(text.paragraphRange(at), fresh.paragraphRange(at)) << "step " << step << " at " << at;
    }
  }
  // Guards the test itself: about a fifth of the 300 steps should insert a table, and with hardly
  // any the comparisons would prove little.
  EXPECT_GT(tables, 30);
}

} // namespace
} // namespace velmora::testing

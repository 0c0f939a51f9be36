// Reading the editor text back into blocks, repairing it as it goes.
#include "EditorTestSupport.h"

#include "Velmora/editor/document/EditorValueReading.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

namespace read = EditorValueReading;

// The attributes a block puts on its characters. The tests lay them over text of their own
// choosing, and also pass them as typing attributes to stand for the caret's block.
EditorAttributes of(const Block& b) {
  return BlockTypography::attributes(b, false);
}

// Every call starts a new counter, so the first fresh id is "N1" again, as the expectations
// assume; `std::ref` keeps decode on this one counter instead of a copy. The text is not const
// because decode writes its repairs back into it, so a second call on the same text reads the
// repaired attributes.
std::vector<Block> decoded(EditorText& text, const EditorAttributes& typing = {}) {
  CountingIdentifiers ids;
  return BlockTypography::decode(text, typing, std::ref(ids));
}

// An editor text that holds any character, carriage returns included, as
// text from outside the editor might.
class RawText final : public EditorText {
public:
  explicit RawText(AttributedText content) : content_(std::move(content)) {}
  qsizetype length() const override { return content_.length(); }
  QString text(TextRange range) const override { return content_.string().mid(range.location, range.length); }
  EditorAttributes attributes(qsizetype at, TextRange* run) const override { return content_.attributesAt(at, run); }
  void forEachRun(TextRange range, const RunVisitor& visit) const override { content_.forEachRun(range, visit); }
  using EditorText::forEachRun;
  // Swapping each carriage return for a letter is one character for one, so the range found in the
  // copy is valid in `content_`. It also means a carriage return ends no paragraph here: in
  // "words\r\nnext" it belongs to the first paragraph and decode has to strip it.
  TextRange paragraphRange(qsizetype at) const override {
    MemoryEditorText lines(AttributedText(QString(content_.string()).replace(u'\r', u'x'), {}));
    return lines.paragraphRange(at);
  }
  EditorAttributes trailingAttributes() const override { return content_.trailing(); }
  void setTrailingAttributes(const EditorAttributes& a) override { content_.setTrailing(a); }
  void replace(TextRange range, const AttributedText& by) override { content_.replace(range, by); }
  void setAttributes(TextRange range, const EditorAttributes& a) override { content_.setAttributes(range, a); }
  void addAttributes(TextRange range, const EditorAttributes& a) override { content_.addAttributes(range, a); }
  void removeAttribute(TextRange range, EditorKey key) override { content_.removeAttribute(range, key); }
  void setContent(const AttributedText& content) override { content_ = content; }
  // Each change above goes straight into `content_`, so there is nothing to gather between begin
  // and end.
  void beginEditing() override {}
  void endEditing() override {}

private:
  AttributedText content_;
};

// Each TEST_P of this suite runs once per `Holder` value listed at its instantiation, so an
// expectation here has to hold for both kinds of editor text.
class Decoding : public ::testing::TestWithParam<Holder> {};

TEST_P(Decoding, EmptyTextsAndLastLines) {
  Block todo = block("T", BlockKind::todo);
  todo.checked = true;
  todo.indent = 2;
  TextHolder empty(GetParam());
  // With no characters to read, the typing attributes are the only source: the one block takes its
  // id, kind, check and indent from them.
  EXPECT_EQ(decoded(*empty, of(todo)), std::vector<Block>{todo});
  EditorAttributes anonymous = of(todo);
  // Without an id in the typing attributes the block keeps everything else and takes the next
  // identifier, the counter's first.
  anonymous.remove(EditorKey::blockID);
  Block fresh = todo;
  fresh.id = "N1";
  EXPECT_EQ(decoded(*empty, anonymous), std::vector<Block>{fresh});

  const Block a = block("A", BlockKind::paragraph, "a");
  TextHolder one(GetParam(), AttributedText(u"a", of(a)));
  // "a" has no line break after it, so there is no empty last line and the typing attributes add
  // no block.
  EXPECT_EQ(decoded(*one, of(todo)), std::vector<Block>{a});
  AttributedText withLine(u"a\n", of(a));
  TextHolder two(GetParam(), withLine);
  // The closing line break opens an empty last line. It has no characters to carry attributes, so
  // its block comes from the typing attributes.
  EXPECT_EQ(decoded(*two, of(todo)), (std::vector<Block>{a, todo}));
  // The empty line may not take the first block's id.
  Block second = block("N1", BlockKind::paragraph);
  // The typing attributes name "A", which the first paragraph already took, so the last line
  // becomes "N1".
  EXPECT_EQ(decoded(*two, of(a)), (std::vector<Block>{a, second}));
  // A last line typed as a divider, an image or a table is a paragraph.
  for (BlockKind kind : {BlockKind::divider, BlockKind::image, BlockKind::table}) {
    // These kinds need something in the text to stand for them, which an empty line cannot hold.
    EXPECT_EQ(decoded(*two, of(block("L", kind))).back().kind, BlockKind::paragraph);
  }
}

TEST_P(Decoding, RepeatedIdsGetFreshOnesAndNoTask) {
  Block first = block("T", BlockKind::todo, "one");
  first.task = TaskPlanning::make(true, Timestamp{1});
  Block copy = first;
  copy.text = "two";
  AttributedText content = BlockTypography::render(std::vector<Block>{first, copy}, testContext());
  // Rendering both with one id is what a paste of a copy looks like.
  TextHolder text(GetParam(), content);
  const std::vector<Block> blocks = decoded(*text);
  ASSERT_EQ(blocks.size(), 2u);
  // The first holder of an id keeps it along with its task; only later ones are changed. This
  // makes the order of the text decide which copy is the original.
  EXPECT_EQ(blocks[0], first);
  EXPECT_EQ(blocks[1].id, "N1");
  EXPECT_EQ(blocks[1].task, std::nullopt);
  EXPECT_EQ(blocks[1].text, "two");
  // "one" and its line break fill offsets 0 to 3, so offset 5 lies inside "two". Reading the
  // attributes there shows that the new id and the dropped task reached the text, not just the
  // returned blocks.
  const EditorAttributes repaired = text->attributes(5);
  EXPECT_EQ(read::string(repaired, EditorKey::blockID), "N1");
  EXPECT_FALSE(repaired.contains(EditorKey::taskPlanning));
  EXPECT_EQ(decoded(*text), blocks); // now clean
}

TEST_P(Decoding, KindCorrections) {
  // `rendered` supplies only the attributes and `text` the characters laid under them, so a case
  // can pair a kind with content it would not normally have.
  struct Case {
    const char* name;
    Block rendered;
    QString text;
    Block expected;
  };
  Block code = block("C", BlockKind::code);
  // A zero width space that the user's code really contains is kept as text. Only the placeholder
  // attribute, tested after the loop, makes it stand for nothing.
  Block codeText = block("C", BlockKind::code, u"\u200B"_qs);
  const Case cases[] = {
      {"image holding text", block("I", BlockKind::image), "words", block("I", BlockKind::paragraph, "words")},
      {"divider typed over", block("D", BlockKind::divider), "typed", block("D", BlockKind::paragraph, "typed")},
      {"intact divider", block("D", BlockKind::divider), u"\u200B"_qs, block("D", BlockKind::divider)},
      {"code lines", block("C", BlockKind::code), u"x\u2028y"_qs, block("C", BlockKind::code, "x\ny")},
      {"zero width space without the placeholder", code, u"\u200B"_qs, codeText},
      {"table paragraph without a cell", block("T", BlockKind::table), "x", block("T", BlockKind::table, "x")},
      {"unknown kind", block("U", BlockKind::paragraph), "u", block("U", BlockKind::paragraph, "u")},
  };
  for (const Case& c : cases) {
    EditorAttributes attributes = of(c.rendered);
    // No `BlockKind` value stands for an unknown kind, so the raw string is planted directly.
    if (std::string(c.name) == "unknown kind") attributes.set(EditorKey::blockKind, QStringLiteral("hologram"));
    TextHolder text(GetParam(), AttributedText(c.text, attributes));
    EXPECT_EQ(decoded(*text), std::vector<Block>{c.expected}) << c.name;
    // The corrected kind is written back too, so the next decode does not have to correct it
    // again.
    EXPECT_EQ(read::string(text->attributes(0), EditorKey::blockKind), QString::fromLatin1(rawString(c.expected.kind)))
        << c.name;
  }
  AttributedText placeholder(u"\u200B", of(code));
  // The same single character as in the unmarked case above, now carrying the placeholder key: it
  // decodes to a code block with empty text.
  placeholder.addAttribute({0, 1}, EditorKey::codePlaceholder, true);
  TextHolder text(GetParam(), placeholder);
  EXPECT_EQ(decoded(*text), std::vector<Block>{code});
}

TEST_P(Decoding, BadValuesReadAsAbsent) {
  Block image = block("I", BlockKind::image);
  EditorAttributes attributes = of(image);
  // Each value has the wrong form for its key: text where a number, a flag or a font belongs, and
  // bytes that are not valid JSON. Each must be ignored alone, without costing the block its id or
  // kind.
  attributes.set(EditorKey::blockIndent, QStringLiteral("3"));
  attributes.set(EditorKey::blockChecked, QStringLiteral("true"));
  attributes.set(EditorKey::writingMetadata, QByteArray("{broken"));
  attributes.set(EditorKey::font, QStringLiteral("not a font"));
  TextHolder text(GetParam(), AttributedText(u"\uFFFC", attributes));
  // Undecodable metadata leaves the placeholder as the embedded block's text.
  EXPECT_EQ(decoded(*text), std::vector<Block>{block("I", BlockKind::image, u"\uFFFC"_qs)});

  TextHolder bare(GetParam(), AttributedText(u"plain", {}));
  EXPECT_EQ(decoded(*bare), std::vector<Block>{block("N1", BlockKind::paragraph, "plain")});
  // Offsets 2 and 4 are the middle and the last character of "plain": the kind and the fresh id
  // are written over the whole paragraph, not just its first character.
  EXPECT_EQ(read::string(bare->attributes(2), EditorKey::blockKind), "paragraph");
  EXPECT_EQ(read::string(bare->attributes(4), EditorKey::blockID), "N1");
}

TEST_P(Decoding, TablesFromCells) {
  Block table = block("T", BlockKind::table);
  table.indent = 2;
  // Builds table text by hand, one paragraph for each row, column and words given, in the order
  // given. That allows repeated, missing and absurd addresses, which rendering a real table would
  // not produce.
  auto cells = [&](std::initializer_list<std::tuple<int, int, const char*>> placed) {
    const AttributedText rendered = BlockTypography::render(std::vector<Block>{table}, testContext());
    // Even a table without cells renders with attributes at offset 0, including a paragraph style
    // that has a cell. The two dereferences below depend on that.
    const EditorAttributes base = rendered.attributesAt(0);
    AttributedText text;
    for (const auto& [row, column, words] : placed) {
      EditorAttributes attributes = base;
      attributes.set(EditorKey::tableRow, qint64(row));
      attributes.set(EditorKey::tableColumn, qint64(column));
      EditorParagraphStyle style = *read::value<EditorParagraphStyle>(base.find(EditorKey::paragraphStyle));
      // The address is held twice, in the row and column keys and in the paragraph style's cell.
      // Both are set so that they agree.
      style.cell->row = row;
      style.cell->column = column;
      attributes.set(EditorKey::paragraphStyle, QVariant::fromValue(style));
      text.append(QString::fromUtf8(words) + u'\n', attributes);
    }
    return text;
  };
  TextHolder row(GetParam(), cells({{0, 0, "a"}, {0, 1, "b"}, {0, 0, "c"}}));
  std::vector<Block> blocks = decoded(*row);
  // The text ends in a line break, yet no empty block follows: after a table the last line is not
  // filled from the typing attributes as it is after a paragraph.
  ASSERT_EQ(blocks.size(), 1u);
  // Paragraphs with the same address are one cell, joined in text order by a line separator, even
  // with another cell's paragraph between them: "a" and "c" at row 0, column 0 become one cell
  // beside "b".
  EXPECT_EQ(blocks[0].cells, (std::vector<std::vector<QString>>{{u"a\u2028c"_qs, "b"}}));
  EXPECT_EQ(blocks[0].indent, 2); // the table keeps its indent

  // Rows whose cells are all gone from the text leave the table: none stays
  // without cells.
  TextHolder late(GetParam(), cells({{2, 1, "x"}}));
  // Missing rows and missing columns are treated differently. Rows 0 and 1 have no paragraph and
  // go, so row 2 becomes the first; column 0 within it stays as an empty cell, so "x" keeps its
  // column.
  EXPECT_EQ(decoded(*late)[0].cells, (std::vector<std::vector<QString>>{{"", "x"}}));
  TextHolder gap(GetParam(), cells({{0, 0, "a"}, {3, 0, "d"}}));
  // Rows 1 and 2 are dropped and row 3 closes up to index 1.
  EXPECT_EQ(decoded(*gap)[0].cells, (std::vector<std::vector<QString>>{{"a"}, {"d"}}));

  // A damaged cell address cannot claim a huge grid.
  TextHolder huge(GetParam(), cells({{1000000000, 0, "x"}}));
  blocks = decoded(*huge);
  ASSERT_EQ(blocks.size(), 1u);
  // The address is refused instead of the grid being filled up to it, and the words survive as the
  // block's own text.
  EXPECT_TRUE(blocks[0].cells.empty());
  EXPECT_EQ(blocks[0].text, "x");
}

TEST_P(Decoding, WhatFollowsALastTableIsTheLinesOwnBusiness) {
  Block table = block("T", BlockKind::table);
  table.cells = {{"a"}};
  Block after = block("P", BlockKind::quote);
  // The line after the table carries no block: whatever the caret says.
  TextHolder plain(GetParam(), BlockTypography::render(std::vector<Block>{table}, testContext()));
  // Compare the paragraph case in EmptyTextsAndLastLines, where the last line does become the
  // block in the typing attributes. Here the quote must not appear.
  EXPECT_EQ(decoded(*plain, of(after)), std::vector<Block>{table});
  // It carries one: it is that block, whatever the caret says.
  TextHolder followed(GetParam(), BlockTypography::render(std::vector<Block>{table, after}, testContext()));
  EditorAttributes tableTyping = of(table);
  EXPECT_EQ(decoded(*followed, tableTyping), (std::vector<Block>{table, after}));
  // A line that is one of the table's cells (a copy of its first row, more
  // rows after it) is the table going on, no empty table of its own.
  Block rows = table;
  rows.cells = {{"a"}, {"b"}};
  const AttributedText both = BlockTypography::render(std::vector<Block>{rows}, testContext());
  // Two characters are the first cell's "a" and its line break, cutting the text off just before
  // the second row. The next line checks that rendering puts them there.
  const AttributedText firstRow = both.mid({0, 2});
  ASSERT_EQ(firstRow.string(), u"a\n"_qs);
  TextHolder copied(GetParam(), firstRow);
  // Only the copied row comes back, as one table with the single cell "a", although the typing
  // attributes also name a table.
  EXPECT_EQ(decoded(*copied, tableTyping), std::vector<Block>{table});
}

TEST_P(Decoding, LineBreaksNeverMakeBlocks) {
  // Block texts holding paragraph breaks stay one block each after a round trip.
  const std::vector<Block> blocks = {
      block("A", BlockKind::paragraph, "ends in CR\r"), block("B", BlockKind::paragraph, "ends in CRLF\r\n"),
      block("C", BlockKind::paragraph, "ends in PS\u2029"), block("D", BlockKind::paragraph, "inner\nbreak")};
  TextHolder text(GetParam(), BlockTypography::render(blocks, testContext()));
  const std::vector<Block> back = decoded(*text);
  // A break that leaked through rendering as a paragraph end would split a block and raise this
  // count. Only count and ids are compared, not which break characters the texts come back with.
  ASSERT_EQ(back.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(back[i].id, blocks[i].id);
}

TEST_P(Decoding, OneParagraph) {
  const std::vector<Block> blocks = fixtureBlocks();
  const AttributedText rendered = BlockTypography::render(blocks, testContext());
  TextHolder text(GetParam(), rendered);
  // "T1" is the sixth block; the table's and the empty last line's need the whole text.
  const qsizetype todo = rendered.string().indexOf(u"Call on");
  // Any offset inside the paragraph will do, so the test asks three characters in instead of at
  // its start.
  EXPECT_EQ(BlockTypography::decodeParagraph(*text, todo + 3), blocks[5]);
  // A table's cells are separate paragraphs, so one of them cannot give the whole block, and the
  // answer is none instead of a partial table.
  EXPECT_EQ(BlockTypography::decodeParagraph(*text, rendered.string().indexOf(u"Ada")), std::nullopt);
  // The offset just past the last character is where an empty last line stands, with no characters
  // to read a block from.
  EXPECT_EQ(BlockTypography::decodeParagraph(*text, text->length()), std::nullopt);
}

// A further `Holder` value added here runs the whole suite on it.
INSTANTIATE_TEST_SUITE_P(Editor, Decoding, ::testing::Values(Holder::memory, Holder::document), holderName);

TEST(DecodingRawText, ParagraphEndsAreNoPartOfTheText) {
  const Block a = block("A", BlockKind::paragraph);
  for (const char16_t* content : {u"words\r\nnext", u"words\u2029\nnext", u"words\r"}) {
    RawText text(AttributedText(QString::fromUtf16(content), of(a)));
    const std::vector<Block> blocks = decoded(text);
    // "words\r" has nothing after its break and stays one block. In the other two strings the pair
    // of break characters ends one paragraph, not two, so there is no empty block between "words"
    // and "next".
    EXPECT_EQ(blocks.size(), QString::fromUtf16(content).contains(u"next") ? 2u : 1u);
    EXPECT_EQ(blocks.at(0).text, "words");
  }
}

TEST(DecodingStructure, StrayPartsOfAParagraphAreRepaired) {
  // Two paragraphs joined: the second's characters still carry its keys.
  Block first = block("A", BlockKind::paragraph, "ab");
  Block second = block("B", BlockKind::todo, "cd");
  second.task = TaskPlanning::make(false, Timestamp{1});
  AttributedText joined(u"ab", of(first));
  joined.append(u"cd", of(second));
  MemoryEditorText text(joined);
  // The start of the paragraph decides its id and kind, so the joined text is all block "A", and
  // the to-do's kind and task are lost with its paragraph break.
  EXPECT_EQ(decoded(text), std::vector<Block>{block("A", BlockKind::paragraph, "abcd")});
  // Goes over all four characters because the stray keys sat on the last two, where a look at the
  // first character alone would miss them.
  text.forEachRun({0, 4}, [&](const EditorAttributes& attributes, TextRange) {
    EXPECT_EQ(read::string(attributes, EditorKey::blockID), "A");
    EXPECT_FALSE(attributes.contains(EditorKey::taskPlanning));
    EXPECT_EQ(read::string(attributes, EditorKey::blockKind), "paragraph");
    return true;
  });
}

TEST(MarkReading, RunsBecomeMarks) {
  const EditorFont bold = EditorFont::system(16, EditorFont::Weight::bold);
  // Reads the whole text as one range. The kind is passed separately because it decides whether a
  // bold face is a mark.
  auto marksOf = [](const AttributedText& content, BlockKind kind) {
    MemoryEditorText text(content);
    return BlockTypography::marks(text, {0, text.length()}, kind);
  };
  auto run = [](std::initializer_list<EditorAttributes::Entry> entries) {
    return AttributedText(u"ab", EditorAttributes(entries));
  };
  const QVariant boldFont = QVariant::fromValue(bold);

  // An explicit bold flag outranks the font: set to false, it cancels the bold face.
  EXPECT_TRUE(
      marksOf(run({{EditorKey::font, boldFont}, {EditorKey::inlineBold, false}}), BlockKind::paragraph).empty());
  // Without a flag the font decides, but in a heading a bold face belongs to the kind's own look
  // and is no mark. The same run read as a paragraph, next, is one.
  EXPECT_TRUE(marksOf(run({{EditorKey::font, boldFont}}), BlockKind::heading1).empty());
  EXPECT_EQ(marksOf(run({{EditorKey::font, boldFont}}), BlockKind::paragraph),
            (std::vector<TextMark>{TextMark{.start = 0, .length = 2, .bold = true}}));
  // Italic, unlike bold, counts in a heading too.
  EXPECT_EQ(
      marksOf(run({{EditorKey::font, QVariant::fromValue(EditorFont::system(26).italicized())}}), BlockKind::heading1),
      (std::vector<TextMark>{TextMark{.start = 0, .length = 2, .italic = true}}));
  // A link flagged as automatic is not a mark of the writing, so it is left out although the link
  // key is present.
  EXPECT_TRUE(marksOf(run({{EditorKey::link, QStringLiteral("https://x.org")}, {EditorKey::automaticLink, true}}),
                      BlockKind::paragraph)
                  .empty());
  EXPECT_TRUE(marksOf(run({{EditorKey::dateMention, QByteArray("{nope")}}), BlockKind::paragraph).empty());
  EXPECT_TRUE(marksOf(run({{EditorKey::inlineUnderline, false}}), BlockKind::paragraph).empty());
  EXPECT_TRUE(marksOf(run({{EditorKey::writingColor, QStringLiteral("teal")}}), BlockKind::paragraph).empty());

  const LinkMention mention{QStringLiteral("https://example.org"), std::nullopt};
  const auto chip =
      marksOf(run({{EditorKey::linkMention, *encodeJson(mention)}, {EditorKey::link, QStringLiteral("https://x.org")}}),
              BlockKind::paragraph);
  ASSERT_EQ(chip.size(), 1u);
  EXPECT_EQ(chip[0].linkMention, mention);
  // A run with both a link mention and a link gives only the mention, so the address is not stored
  // a second time as a plain link.
  EXPECT_EQ(chip[0].link, std::nullopt);

  // Runs split by an attribute marks ignore are two marks; equal runs are one.
  AttributedText split(u"ab",
                       {{EditorKey::inlineBold, true}, {EditorKey::foregroundColor, QVariant::fromValue(EditorInk{})}});
  split.append(u"cd", {{EditorKey::inlineBold, true}});
  split.append(u"ef", {{EditorKey::inlineBold, true}});
  // All six characters are bold, but the colour on "ab" ends a run at offset 2. "cd" and "ef" have
  // equal attributes and join into one mark of length 4.
  EXPECT_EQ(marksOf(split, BlockKind::paragraph),
            (std::vector<TextMark>{TextMark{.start = 0, .length = 2, .bold = true},
                                   TextMark{.start = 2, .length = 4, .bold = true}}));

  // Offsets are relative to the range read.
  MemoryEditorText offset(split);
  // The range starts at offset 2, so the mark that began at 2 in the whole text begins at 0 here.
  EXPECT_EQ(BlockTypography::marks(offset, {2, 4}, BlockKind::paragraph),
            (std::vector<TextMark>{TextMark{.start = 0, .length = 4, .bold = true}}));
  EXPECT_TRUE(BlockTypography::marks(offset, {2, 0}, BlockKind::paragraph).empty());
  // In a cell, the decoder reads with kind paragraph: the bold face counts.
  Block table = block("T", BlockKind::table);
  table.cells = {{"x"}};
  AttributedText cell = BlockTypography::render(std::vector<Block>{table}, testContext());
  // The explicit flag has to go first, since it would outrank the bold font set on the next line.
  cell.removeAttribute({0, 1}, EditorKey::inlineBold);
  cell.addAttribute({0, 1}, EditorKey::font, boldFont);
  MemoryEditorText cellText(cell);
  EXPECT_TRUE(BlockTypography::decode(cellText, {})[0].cellMarks.has_value());
}

} // namespace
} // namespace velmora::testing

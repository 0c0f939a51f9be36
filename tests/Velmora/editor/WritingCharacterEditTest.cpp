// The one-paragraph fast path: an edit inside one text paragraph or one
// table cell decodes only that block; everything else is left to the whole
// decode.
#include "EditorTestSupport.h"

#include "Velmora/editor/WritingCharacterEdit.h"
#include "Velmora/editor/document/MemoryEditorText.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

class CharacterEdit : public ::testing::TestWithParam<Holder> {
protected:
  // The text of `blocks` with `inserted` typed at `at` (the attributes of
  // the character before it, as typing takes them).
  WritingCharacterEdit type(TextHolder& text, qsizetype at, const QString& inserted) {
    const EditorAttributes attributes = text->attributes(at > 0 ? at - 1 : at);
    text->replace({at, 0}, AttributedText(inserted, attributes));
    return {{at, inserted.size()}, inserted.size()};
  }
};

TEST_P(CharacterEdit, TypingInsideAParagraphDecodesThatBlockOnly) {
  const std::vector<Block> blocks{block("A", BlockKind::paragraph, "one"), block("B", BlockKind::bullet, "two"),
                                  block("C", BlockKind::paragraph, "three")};
  TextHolder text(GetParam(), BlockTypography::render(blocks, testContext()));
  const qsizetype before = text->length();
  const WritingCharacterEdit edit = type(text, 5, u"x"_qs);
  const auto applied = edit.applying(blocks, *text, before, text->trailingAttributes());
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->index, 1);
  EXPECT_EQ(applied->block.id, "B");
  EXPECT_EQ(applied->block.kind, BlockKind::bullet);
  EXPECT_EQ(applied->block.text, "txwo");

  // Removing a character the same way.
  TextHolder removed(GetParam(), BlockTypography::render(blocks, testContext()));
  removed->replace({8, 1}, AttributedText());
  const auto deleted =
      WritingCharacterEdit{{8, 0}, -1}.applying(blocks, *removed, before, removed->trailingAttributes());
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->block.text, "hree");
}

TEST_P(CharacterEdit, TypingInATableCellReadsThatCellAlone) {
  Block table = block("T", BlockKind::table);
  table.cells = {{"a", "b"}, {"c", "d"}};
  TextMark bold;
  bold.length = 1;
  bold.bold = true;
  Block marked = table;
  marked.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{}, {{bold}}};
  Block ragged = table;
  ragged.cells = {{"a", "b"}, {"c"}};
  const std::vector<Block> shapes{table, marked, ragged};
  for (std::size_t shape = 0; shape < shapes.size(); ++shape) {
    const Block& shown = shapes[shape];
    const bool readAlone = shape != 2;
    const std::vector<Block> blocks{block("A", BlockKind::paragraph, "one"), shown,
                                    block("C", BlockKind::paragraph, "x")};
    TextHolder text(GetParam(), BlockTypography::render(blocks, testContext()));
    const qsizetype before = text->length();
    // "one\n" then the cells "a\n", "b\n", "c\n", "d\n": type after "c".
    const WritingCharacterEdit edit = type(text, 4 + 2 + 2 + 1, u"z"_qs);
    const auto applied = edit.applying(blocks, *text, before, text->trailingAttributes());
    // A table not in the shape decoding gives (a short row) is never read a
    // cell alone.
    if (!readAlone) {
      EXPECT_TRUE(!applied || !applied->cell);
      continue;
    }
    ASSERT_TRUE(applied) << shape;
    EXPECT_EQ(applied->index, 1);
    ASSERT_EQ(applied->block.cells.size(), 2u);
    EXPECT_EQ(applied->block.cells[1][0], "cz");
    EXPECT_EQ(applied->block.cells[0][1], "b");
    // What decoding the whole text gives.
    MemoryEditorText copy(text->attributedText({0, text->length()}));
    EXPECT_EQ(applied->block, BlockTypography::decode(copy, text->trailingAttributes())[1]) << shape;
    EXPECT_EQ(applied->decodedCells, 1);
    EXPECT_TRUE(applied->cell);
  }
}

TEST_P(CharacterEdit, EverythingElseIsLeftToTheWholeDecode) {
  const std::vector<Block> blocks{block("A", BlockKind::paragraph, "one"), block("D", BlockKind::divider),
                                  block("I", BlockKind::image), block("C", BlockKind::paragraph, "three")};
  const AttributedText rendered = BlockTypography::render(blocks, testContext());
  const qsizetype length = rendered.length();
  struct Case {
    const char* name;
    qsizetype at;
    QString typed;
  };
  // A paragraph break, typing into a divider's and an image's paragraph.
  for (const Case& c : {Case{"break", 2, u"\n"_qs}, Case{"divider", 5, u"x"_qs}, Case{"image", 7, u"x"_qs}}) {
    TextHolder text(GetParam(), rendered);
    const WritingCharacterEdit edit = type(text, c.at, c.typed);
    EXPECT_FALSE(edit.applying(blocks, *text, length, text->trailingAttributes())) << c.name;
  }
  // Lengths that do not add up (a second edit went unrecorded).
  TextHolder text(GetParam(), rendered);
  const WritingCharacterEdit edit = type(text, 1, u"x"_qs);
  EXPECT_FALSE(edit.applying(blocks, *text, length + 1, text->trailingAttributes()));
  // A block the list does not have.
  EXPECT_FALSE(edit.applying(std::vector<Block>{blocks[3]}, *text, length, text->trailingAttributes()));
}

TEST_P(CharacterEdit, AnEmptyCodeBlockCountsItsPlaceholder) {
  const std::vector<Block> blocks{block("A", BlockKind::paragraph, "one"), block("K", BlockKind::code),
                                  block("C", BlockKind::paragraph, "x")};
  TextHolder text(GetParam(), BlockTypography::render(blocks, testContext()));
  const qsizetype before = text->length();
  // Typing after the placeholder: the block's old length is 1.
  const WritingCharacterEdit edit = type(text, 5, u"y"_qs);
  const auto applied = edit.applying(blocks, *text, before, text->trailingAttributes());
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->block.kind, BlockKind::code);
  EXPECT_EQ(applied->block.text, QString(QChar(0x200B)) + u"y"_qs);
}

INSTANTIATE_TEST_SUITE_P(Editor, CharacterEdit, ::testing::Values(Holder::memory, Holder::document), holderName);

} // namespace
} // namespace velmora::testing

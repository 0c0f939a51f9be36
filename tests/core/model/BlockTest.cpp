/*
 * Checks how a Block is read from and written to JSON, and how blocks compare and copy. The JSON
 * tests start from a minimal valid object, then add, rename or spoil one part and see whether
 * decoding accepts it. Required keys and nested records are strict, while optional nulls and
 * unknown keys are tolerated. The later tests cover values kept out of line, where a changed copy
 * must leave its source alone and a cleared value must equal one that was not set.
 */
#include "core/model/Block.h"

#include "tests/core/model/RecordJson.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::encodedKeys;
using velmora::testing::roundTrip;

namespace {

// The closing brace is left off on purpose so that further members can be appended; a user of this
// text must add it.
const QByteArray kMinimal =
    R"({"id":"B1","kind":"paragraph","text":"","marks":[],"checked":false,"indent":0,"cells":[])";

// Appends one or more members, already written as JSON and separated by commas, and closes the
// object.
QByteArray withMember(const char* member) {
  return kMinimal + "," + member + "}";
}

// Empty text, marks and cells are still written, because the decoder requires their keys. Optional
// parts that are absent leave no key behind.
TEST(BlockJson, ABasicBlockWritesExactlyTheRequiredKeysEvenWhenEmpty) {
  const Block block = Block::make(QStringLiteral("B1"), BlockKind::paragraph, QString());
  EXPECT_EQ(encodedKeys(block), (QStringList{"cells", "checked", "id", "indent", "kind", "marks", "text"}));
  EXPECT_EQ(decodeJson<Block>(kMinimal + "}"), block);
}

TEST(BlockJson, RoundTripsEveryNestedRecord) {
  // The mark at 1 with length 1 covers the U+FFFC between a and b, which carries the link set
  // below. The cell marks have the same two by two shape as the cells.
  Block block = Block::make(QStringLiteral("B2"), BlockKind::table, QStringLiteral("a\uFFFCb"),
                            {TextMark{1, 1, false, false, false}}, true, 3,
                            {{QStringLiteral("x"), QStringLiteral("y")}, {QString(), QStringLiteral("z")}},
                            std::vector<std::vector<std::vector<TextMark>>>{{{TextMark{0, 1, true}}, {}}, {{}, {}}});
  block.marks[0].linkMention = LinkMention{QStringLiteral("https://example.com")};
  block.task = TaskPlanning::make(false, Timestamp{1.5});
  block.tablePresentation = SimpleTableStyle{false, true, std::vector<double>{0.25, 0.75}, std::nullopt};
  block.media = WritingMedia{
      QString(64, QLatin1Char('0')), std::nullopt, QStringLiteral("a.png"), QStringLiteral("image/png"), 12, 3, 4};
  block.setCodeLanguage(QStringLiteral("python"));
  block.setCalloutIcon(QStringLiteral("💡"));
  EXPECT_EQ(roundTrip(block), block);
}

// One bad part fails the whole block; it is not replaced by a default.
TEST(BlockJson, RequiredKeysKindsAndNestedRecordsFailTheBlock) {
  for (const char* key : {"id", "kind", "text", "marks", "checked", "indent", "cells"}) {
    QByteArray json = kMinimal + "}";
    // The pattern holds the quotes and the colon, so it matches the key and not a value that
    // happens to read the same.
    json.replace(QByteArray("\"") + key + "\":", "\"renamed\":");
    EXPECT_FALSE(decodeJson<Block>(json)) << key;
  }
  // Kinds are matched by exact case, 0 does not pass for false, and an indent must be whole. The
  // value 4294967297 is 2^32 + 1 and would become 1 if it were cut to 32 bits.
  const char* failing[] = {
      R"({"id":"B","kind":"Paragraph","text":"","marks":[],"checked":false,"indent":0,"cells":[]})",
      R"({"id":"B","kind":"heading4","text":"","marks":[],"checked":false,"indent":0,"cells":[]})",
      R"({"id":"B","kind":"paragraph","text":"","marks":[],"checked":0,"indent":0,"cells":[]})",
      R"({"id":"B","kind":"paragraph","text":"","marks":[],"checked":false,"indent":1.5,"cells":[]})",
      // Beyond what a block holds: refused, never wrapped to another depth.
      R"({"id":"B","kind":"paragraph","text":"","marks":[],"checked":false,"indent":2147483648,"cells":[]})",
      R"({"id":"B","kind":"paragraph","text":"","marks":[],"checked":false,"indent":-2147483649,"cells":[]})",
      R"({"id":"B","kind":"paragraph","text":"","marks":[],"checked":false,"indent":4294967297,"cells":[]})",
      R"({"id":"B","kind":"paragraph","text":"","marks":[],"checked":false,"indent":0,"cells":["a"]})",
  };
  for (const char* json : failing) EXPECT_FALSE(decodeJson<Block>(json)) << json;
  // An optional record may be missing, but once present it must be complete. The cellMarks case
  // has an object where a cell's list of marks belongs.
  for (const char* member : {R"("task":{"standalone":true})", R"("tablePresentation":{"headerRow":true})",
                             R"("media":{"name":"a"})", R"("cellMarks":[[{}]])"})
    EXPECT_FALSE(decodeJson<Block>(withMember(member))) << member;
  QByteArray badMark = kMinimal + "}";
  badMark.replace(R"("marks":[])", R"("marks":[{"start":0}])");
  const auto failed = decodeJson<Block>(badMark);
  ASSERT_FALSE(failed);
  // The path begins with the outer key, so the error tells which member of the block held the bad
  // record.
  EXPECT_TRUE(failed.error().path.startsWith(QStringLiteral("marks"))) << failed.error().description().toStdString();
}

// The two extremes are the ends of the signed 32-bit range, and they still decode; one step beyond
// either is refused.
TEST(BlockJson, AnIndentReadsBackWholeToTheEndsOfItsRange) {
  for (const char* indent : {"2147483647", "-2147483648", "7"}) {
    QByteArray json = kMinimal + "}";
    json.replace(R"("indent":0)", QByteArray(R"("indent":)") + indent);
    const auto block = decodeJson<Block>(json);
    ASSERT_TRUE(block) << indent;
    // Comparing the printed number with the input text would expose a value that was narrowed or
    // wrapped.
    EXPECT_EQ(QByteArray::number(block->indent), indent);
    EXPECT_EQ(roundTrip(*block), *block);
  }
}

// An explicit null is accepted for an optional key and then forgotten, so reading and writing a
// block drops the key.
TEST(BlockJson, OptionalNullsReadAsAbsentAndAreNotWrittenBack) {
  const auto block = decodeJson<Block>(withMember(R"("codeLanguage":null,"task":null,"unknown":[1])"));
  ASSERT_TRUE(block);
  EXPECT_FALSE(block->codeLanguage());
  EXPECT_FALSE(block->task);
  EXPECT_FALSE(encodedKeys(*block).contains(QStringLiteral("codeLanguage")));
}

TEST(BlockJson, ACodeBlockWrittenWithLineSeparatorsReadsWithLineFeeds) {
  // Older files and other devices may still hold code lines apart with U+2028;
  // every other kind keeps it as its own line break.
  auto read = [](BlockKind kind) {
    // The mark sits on b at position 2, just after the separator, so a replacement of another
    // length would leave it on the wrong character.
    const Block written = Block::make(QStringLiteral("B"), kind, QStringLiteral("a\u2028b\nc"), {TextMark{2, 1, true}});
    return decodeJson<Block>(*encodeJson(written));
  };
  const auto code = read(BlockKind::code);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->text, QStringLiteral("a\nb\nc"));
  ASSERT_EQ(code->marks.size(), 1u);
  EXPECT_EQ(code->marks[0].start, 2) << "one for one: marks stay where they were";
  // Text that was already converted comes back unchanged from a second pass.
  EXPECT_EQ(roundTrip(*code), *code);
  for (BlockKind kind : {BlockKind::paragraph, BlockKind::quote, BlockKind::callout}) {
    const auto other = read(kind);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->text, QStringLiteral("a\u2028b\nc"));
  }
}

// The language and the icon share one node: each is set and cleared alone,
// and a block left with neither equals one that never had them.
TEST(Block, ACodeLanguageAndACalloutIconAreKeptApart) {
  const Block plain = Block::make(QStringLiteral("B"), BlockKind::code, QStringLiteral("x"));
  Block block = plain;
  block.setCodeLanguage(QStringLiteral("swift"));
  // An empty icon still counts as set; it takes nullopt to clear it.
  block.setCalloutIcon(QString());
  EXPECT_EQ(block.codeLanguage(), QStringLiteral("swift"));
  EXPECT_EQ(block.calloutIcon(), QString());
  Block copy = block;
  copy.setCalloutIcon(std::nullopt);
  EXPECT_EQ(copy.codeLanguage(), QStringLiteral("swift"));
  EXPECT_FALSE(copy.calloutIcon());
  EXPECT_EQ(block.calloutIcon(), QString()) << "the copy's change stays its own";
  EXPECT_NE(copy, block);
  // With the icon already cleared, removing the language empties the shared node. The node itself
  // must go too, or the copy would differ from a block that had neither.
  copy.setCodeLanguage(std::nullopt);
  EXPECT_EQ(copy, plain);
  EXPECT_FALSE(copy.asideTexts);
  EXPECT_EQ(encodedKeys(copy), encodedKeys(plain));
}

// Table cells are held out of line: emptied cells equal none, and a copy
// edited leaves the original's cells as they were.
TEST(Block, TableCellsCompareByContentsAndCopiesStayApart) {
  // The table has one row with the cells a and b, so cells[0][1] below is b.
  const Block table = Block::make(QStringLiteral("T"), BlockKind::table, QString(), {}, false, 0,
                                  {{QStringLiteral("a"), QStringLiteral("b")}});
  Block emptied = table;
  emptied.cells.clear();
  EXPECT_EQ(emptied, Block::make(QStringLiteral("T"), BlockKind::table, QString()));
  Block edited = table;
  // The edit goes through the copy's cells in place, so shared storage would show up as a change
  // in the original.
  edited.cells[0][1] = QStringLiteral("c");
  EXPECT_EQ(table.cells[0][1], QStringLiteral("b"));
  EXPECT_NE(edited, table);
  const auto decoded = decodeJson<Block>(*encodeJson(edited));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, edited);
}

// The optional has two distinct empty states, no value and an empty list, and decoding must keep
// them apart.
TEST(Block, AbsentCellMarksDifferFromAnEmptyList) {
  Block a = Block::make(QStringLiteral("B"), BlockKind::table, QString());
  Block b = a;
  // Puts an empty list in place without adding marks, so b differs from a in this field alone.
  b.cellMarks.emplace();
  EXPECT_NE(a, b);
  const auto decoded = decodeJson<Block>(withMember(R"("cellMarks":[])"));
  ASSERT_TRUE(decoded);
  // Fields not named here take their defaults, which must match what the minimal JSON holds.
  EXPECT_EQ(*decoded, (Block{.id = QStringLiteral("B1"), .cellMarks = b.cellMarks}));
}

} // namespace

/*
 * Checks the form in which blocks travel over the clipboard, by encoding blocks and decoding them
 * again or by decoding hand-written JSON. Valid blocks must come back equal, while input that
 * holds no usable block gives no result at all. Between these, decoding repairs what it can: it
 * clamps indents, drops bad marks and media, and squares up tables. The last two tests hold the
 * table limits from both sides, so that a long table survives whole and a ragged one cannot grow
 * without bound.
 */
#include "core/interchange/ClipboardBlocks.h"

#include "core/model/WritingStructure.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Every mark made here is bold and nothing else, so comparing marks in these tests comes down to
// comparing ranges.
TextMark markAt(std::int64_t start, std::int64_t length) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  mark.bold = true;
  return mark;
}

} // namespace

// The blocks are valid throughout, with a mark that ends exactly at the end of its text and an
// indent of one, so this also shows that the repairs made in decoding leave good blocks alone.
TEST(ClipboardBlocks, EncodedBlocksDecodeUnchanged) {
  Block heading = Block::make("H", BlockKind::heading2, "Title", {markAt(0, 5)});
  Block table = Block::make("T", BlockKind::table, "", {}, false, 1, {{"a", "b"}, {"c", "d"}});
  Block code = Block::make("C", BlockKind::code, "let x\nlet y");
  code.setCodeLanguage(QStringLiteral("swift"));
  const std::vector<Block> blocks{heading, table, code};
  const std::optional<QByteArray> data = ClipboardBlocks::encode(blocks);
  ASSERT_TRUE(data);
  // The code block's text contains a line feed, which has to be written as an escape; a raw one
  // would fail here just as indented output would.
  EXPECT_FALSE(data->contains('\n')) << "compact";
  EXPECT_EQ(ClipboardBlocks::decode(*data), blocks);
}

TEST(ClipboardBlocks, WhatIsNoListOfBlocksIsNotOffered) {
  // The inputs go from nothing, through the wrong shape and missing fields, to an unknown kind.
  // The last is a complete record, but a table without cells is dropped, which leaves an empty
  // list, and that counts as no blocks, just like "[]".
  for (const char* data : {"", "[]", "{}", "[1]", "not json", "[{\"id\":\"A\"}]",
                           "[{\"id\":\"A\",\"kind\":\"nope\","
                           "\"text\":\"\",\"marks\":[],\"checked\":false,\"indent\":0,\"cells\":[]}]",
                           "[{\"id\":\"A\",\"kind\":\"table\","
                           "\"text\":\"\",\"marks\":[],\"checked\":false,\"indent\":0,\"cells\":[]}]"}) {
    SCOPED_TRACE(data);
    EXPECT_FALSE(ClipboardBlocks::decode(QByteArrayView(data)));
  }
}

// Any program can own the clipboard: what decodes is made a block the
// library holds before it goes anywhere.
TEST(ClipboardBlocks, DecodedBlocksAreSanitized) {
  // The text has four characters. The mark from 2 with length 3 would end at 5, another starts
  // before the text and the last covers nothing, so only the first survives.
  Block deep = Block::make("A", BlockKind::bullet, "four", {markAt(0, 4), markAt(2, 3), markAt(-1, 2), markAt(1, 0)},
                           false, 400);
  Block shallow = Block::make("B", BlockKind::paragraph, "x", {}, false, -7);
  Block media = Block::make("M", BlockKind::image, "");
  // The block itself stays when its address is refused; only the media is cleared. The next block
  // differs in its address alone, which shows that the address decides.
  media.media = WritingMedia{std::nullopt,
                             QStringLiteral("javascript:alert(1)"),
                             QStringLiteral("a.png"),
                             QStringLiteral("image/png"),
                             std::nullopt,
                             std::nullopt,
                             std::nullopt};
  Block goodMedia = Block::make("G", BlockKind::image, "");
  goodMedia.media = WritingMedia{std::nullopt,
                                 QStringLiteral("https://example.com/a.png"),
                                 QStringLiteral("a.png"),
                                 QStringLiteral("image/png"),
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt};
  // Rows of one, three and no cells. The widest sets the width, so all are padded to three.
  Block ragged = Block::make("T", BlockKind::table, "", {}, false, 0, {{"a"}, {"b", "c", "d"}, {}});
  // Marks are given for the first row only, and for two cells where that row has one. Decoding has
  // to bring them to the same three by three shape as the cells.
  ragged.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{markAt(0, 1), markAt(0, 2)}, {markAt(0, 1)}}};
  // A table without cells, as a faulty copy once wrote after a table, goes.
  const Block cellless = Block::make("E", BlockKind::table, "");
  const std::optional<QByteArray> data =
      ClipboardBlocks::encode(std::vector<Block>{deep, shallow, media, goodMedia, ragged, cellless});
  ASSERT_TRUE(data);
  const std::optional<std::vector<Block>> decoded = ClipboardBlocks::decode(*data);
  ASSERT_TRUE(decoded);
  // Six blocks went in. The table without cells is removed and the others keep their order, so the
  // ragged table is found at index 4.
  ASSERT_EQ(decoded->size(), 5u);
  const std::vector<Block>& blocks = *decoded;
  EXPECT_EQ(blocks[0].indent, WritingStructure::maximumIndent);
  EXPECT_EQ(blocks[0].marks, (std::vector<TextMark>{markAt(0, 4)}));
  EXPECT_EQ(blocks[1].indent, 0);
  EXPECT_FALSE(blocks[2].media) << "media failing its validity check is cleared";
  EXPECT_EQ(blocks[3].media, goodMedia.media);
  const Block& table = blocks[4];
  EXPECT_EQ(table.cells, (std::vector<std::vector<QString>>{{"a", "", ""}, {"b", "c", "d"}, {"", "", ""}}));
  ASSERT_TRUE(table.cellMarks);
  ASSERT_EQ(table.cellMarks->size(), 3u);
  for (const auto& row : *table.cellMarks) EXPECT_EQ(row.size(), 3u);
  EXPECT_EQ((*table.cellMarks)[0][0], (std::vector<TextMark>{markAt(0, 1)})) << "a mark past its cell's text goes";
  EXPECT_TRUE((*table.cellMarks)[0][1].empty()) << "the padded cell has no text for its mark";
}

// The longest table a thought shows, one cell a row, is copied whole.
TEST(ClipboardBlocks, ALongTableOfOneColumnComesThroughWhole) {
  Block table = Block::make("T", BlockKind::table, "");
  // At 5000 rows and 5000 cells, this fails if rows are ever cut at a smaller number.
  for (int row = 0; row < 5000; ++row) table.cells.push_back(std::vector<QString>{QString::number(row)});
  const std::optional<QByteArray> data = ClipboardBlocks::encode(std::vector<Block>{table});
  ASSERT_TRUE(data);
  const std::optional<std::vector<Block>> decoded = ClipboardBlocks::decode(*data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->front().cells, table.cells);
}

TEST(ClipboardBlocks, AFewBytesOfRaggedRowsCannotAskForAHugeGrid) {
  Block table = Block::make("T", BlockKind::table, "");
  // The list holds 26,000 cells, but padding each of its 20,001 rows to the widest one would need
  // 120,006,000. The size therefore has to be limited before the rows are padded.
  table.cells.edit().assign(20000, std::vector<QString>{QString()});
  table.cells.push_back(std::vector<QString>(6000));
  const std::optional<QByteArray> data = ClipboardBlocks::encode(std::vector<Block>{table});
  ASSERT_TRUE(data);
  const std::optional<std::vector<Block>> decoded = ClipboardBlocks::decode(*data);
  ASSERT_TRUE(decoded);
  const Block& bounded = decoded->front();
  ASSERT_FALSE(bounded.cells.empty());
  // Decoded rows share one width, so the first row stands for all of them. The test sets bounds on
  // the width and on the total, and leaves open which rows or columns are given up.
  const std::size_t columns = bounded.cells.front().size();
  EXPECT_LE(columns, static_cast<std::size_t>(ClipboardBlocks::kMaximumTableSide));
  EXPECT_LE(bounded.cells.size() * columns, static_cast<std::size_t>(ClipboardBlocks::kMaximumTableCells));
}

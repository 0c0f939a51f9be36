/*
 * Checks blockJsonBound against the real encoder: the bound may be larger than the encoded size
 * but not smaller, and blocks with a link chip or a table presentation get no bound at all.
 */
#include "core/import/BlockJsonBound.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Sets many optional fields, false ones included, so that the encoded mark has a lot for the bound
// to account for.
TextMark linkMark(std::int64_t start, std::int64_t length, QString link) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  mark.link = std::move(link);
  mark.underline = true;
  mark.strikethrough = false;
  mark.color = WritingColor::red;
  mark.highlight = WritingColor::yellow;
  mark.linkDisabled = true;
  return mark;
}

TEST(BlockJsonBound, NeverFallsBelowTheEncoding) {
  // Control characters are the longest escapes; quotes and backslashes two
  // bytes; letters outside ASCII three or four bytes of UTF-8.
  const QString hostile = QString(QChar(0x01)).repeated(50) + QStringLiteral("\"\\\u00E9\u20AC\U0001F600<>&");
  TextMark date;
  date.start = 1;
  date.length = 1;
  date.dateMention =
      DateMention{QString(36, QLatin1Char('A')), Timestamp{-1.5e12}, true, QStringLiteral("Europe/Berlin")};
  // From an entirely empty block to a table with the hostile text in its cells and in the links of
  // its cell marks; the image block follows below.
  std::vector<Block> blocks = {
      Block::make(QString(), BlockKind::paragraph, QString()),
      Block::make(QString(36, QLatin1Char('I')), BlockKind::paragraph, hostile, {linkMark(0, 3, hostile), date}),
      Block::make(QStringLiteral("t"), BlockKind::table, QString(), {}, false, 32,
                  {{hostile, QString()}, {QStringLiteral("x"), hostile}},
                  std::vector<std::vector<std::vector<TextMark>>>{{{linkMark(0, 1, hostile)}, {}}, {{}, {date}}}),
  };
  Block media = Block::make(QStringLiteral("m"), BlockKind::image, hostile);
  media.media = WritingMedia{
      QString(64, QLatin1Char('a')), std::nullopt, hostile, QStringLiteral("image/png"), 1'000'000'000'000, 4000, 3000};
  media.setCodeLanguage(hostile);
  media.setCalloutIcon(hostile);
  blocks.push_back(media);
  // The control characters weigh most here: JSON writes U+0001 as a six-byte escape, so 50 of them
  // take 300 bytes. A bound counting one byte per character would fail.
  for (const Block& block : blocks) {
    const auto bound = blockJsonBound(block);
    const auto json = encodeJson(block);
    ASSERT_TRUE(bound);
    ASSERT_TRUE(json);
    EXPECT_GE(*bound, json->size()) << json->toStdString();
  }
}

// An empty result tells the caller that no estimate exists, which differs from a bound of zero.
TEST(BlockJsonBound, LeavesUncoveredPartsToTheEncoding) {
  Block chip = Block::make(QStringLiteral("c"), BlockKind::paragraph, QString(QChar(0xFFFC)));
  TextMark mark;
  mark.length = 1;
  mark.linkMention = LinkMention{QStringLiteral("https://example.com"), std::nullopt};
  chip.marks.push_back(mark);
  EXPECT_FALSE(blockJsonBound(chip));

  Block presented = Block::make(QStringLiteral("t"), BlockKind::table, QString());
  presented.tablePresentation = SimpleTableStyle{};
  EXPECT_FALSE(blockJsonBound(presented));
}

} // namespace

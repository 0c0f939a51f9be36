// The media cells' size rules, captions, file cards and the address rule.
#include "Velmora/blocks/WritingMediaLayout.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

Block mediaBlock(BlockKind kind, const QString& text = {}, bool withMedia = true) {
  Block block = Block::make(QStringLiteral("B"), kind, text);
  if (withMedia) {
    WritingMedia media;
    media.assetID = QString(64, u'a');
    media.name = QStringLiteral("Report.pdf");
    media.mimeType = QStringLiteral("application/pdf");
    media.byteCount = 2048;
    block.media = media;
  }
  return block;
}

TEST(WritingMediaLayout, WidthKeepsToItsBounds) {
  EXPECT_EQ(WritingMediaLayout::width(800, 3), 680);
  EXPECT_EQ(WritingMediaLayout::width(50, 0), 100);
  EXPECT_EQ(WritingMediaLayout::width(500, 1), 466);
}

TEST(WritingMediaLayout, CellHeights) {
  struct Case {
    const char* what;
    Block block;
    double width;
    bool compact;
    int headings;
    std::optional<double> equation;
    double height;
  };
  const Case cases[] = {
      {"contents with 30 headings", mediaBlock(BlockKind::contents, {}, false), 500, false, 30, {}, 28 * 25 + 24},
      {"contents compact", mediaBlock(BlockKind::contents, {}, false), 500, true, 30, {}, 28 * 6 + 24},
      {"contents with 24 headings", mediaBlock(BlockKind::contents, {}, false), 500, false, 24, {}, 696},
      {"contents without headings", mediaBlock(BlockKind::contents, {}, false), 500, false, 0, {}, 66},
      {"image at 500", mediaBlock(BlockKind::image), 500, false, 0, {}, 280},
      {"image at 200", mediaBlock(BlockKind::image), 200, false, 0, {}, 180},
      {"image at 680 stops at 360", mediaBlock(BlockKind::image), 680, false, 0, {}, 360},
      {"image with caption", mediaBlock(BlockKind::image, u"A view"_qs), 200, false, 0, {}, 210},
      {"compact image with caption", mediaBlock(BlockKind::image, u"A view"_qs), 500, true, 0, {}, 170},
      {"image without media", mediaBlock(BlockKind::image, {}, false), 500, false, 0, {}, 76},
      {"pdf names its caption", mediaBlock(BlockKind::pdf), 500, false, 0, {}, 310},
      {"video without media has no caption", mediaBlock(BlockKind::video, {}, false), 500, false, 0, {}, 76},
      {"file card", mediaBlock(BlockKind::file), 500, false, 0, {}, 64},
      {"file card with caption", mediaBlock(BlockKind::file, u"Notes"_qs), 500, false, 0, {}, 94},
      {"bookmark caption is its title", mediaBlock(BlockKind::bookmark, u"Site"_qs), 500, false, 0, {}, 64},
      {"file without media", mediaBlock(BlockKind::file, {}, false), 500, false, 0, {}, 76},
      {"equation without image", mediaBlock(BlockKind::equation, u"x"_qs, false), 500, false, 0, {}, 64},
      {"equation image", mediaBlock(BlockKind::equation, u"x"_qs, false), 500, false, 0, 70.0, 94},
      {"tall equation", mediaBlock(BlockKind::equation, u"x"_qs, false), 500, false, 0, 400.0, 180},
      {"flat equation", mediaBlock(BlockKind::equation, u"x"_qs, false), 500, false, 0, 10.0, 64},
  };
  for (const Case& c : cases) {
    const QSizeF size = WritingMediaLayout::size(c.block, c.width, c.compact, c.headings, c.equation);
    EXPECT_EQ(size.width(), c.width) << c.what;
    EXPECT_DOUBLE_EQ(size.height(), c.height) << c.what;
  }
}

TEST(WritingMediaLayout, Captions) {
  EXPECT_EQ(WritingMediaLayout::caption(mediaBlock(BlockKind::image, u"  A view \n"_qs)), u"A view"_qs);
  EXPECT_EQ(WritingMediaLayout::caption(mediaBlock(BlockKind::image)), QString());
  EXPECT_EQ(WritingMediaLayout::caption(mediaBlock(BlockKind::pdf)), u"Report.pdf"_qs);
  EXPECT_EQ(WritingMediaLayout::caption(mediaBlock(BlockKind::video)), u"Report.pdf"_qs);
  EXPECT_EQ(WritingMediaLayout::caption(mediaBlock(BlockKind::pdf, {}, false)), QString());
  EXPECT_FALSE(WritingMediaLayout::hasCaptionBand(mediaBlock(BlockKind::equation, u"x"_qs)));
  EXPECT_FALSE(WritingMediaLayout::hasCaptionBand(mediaBlock(BlockKind::bookmark, u"Site"_qs)));
}

TEST(WritingMediaLayout, FileCards) {
  Block bookmark = mediaBlock(BlockKind::bookmark, u"Site"_qs);
  WritingMedia web;
  web.remoteURL = u"https://example.org/page"_qs;
  web.name = u"example.org"_qs;
  bookmark.media = web;
  EXPECT_EQ(WritingMediaLayout::cardTitle(bookmark), u"Site"_qs);
  EXPECT_EQ(WritingMediaLayout::cardDetail(bookmark), u"example.org"_qs);

  const Block file = mediaBlock(BlockKind::file);
  EXPECT_EQ(WritingMediaLayout::cardTitle(file), u"Report.pdf"_qs);
  EXPECT_EQ(WritingMediaLayout::cardDetail(file), QLocale().formattedDataSize(2048, 0, QLocale::DataSizeSIFormat));
  Block unsized = file;
  unsized.media->byteCount.reset();
  EXPECT_EQ(WritingMediaLayout::cardDetail(unsized), label(BlockKind::file));
}

TEST(WritingMediaLayout, OnlyPlainWebAddressesAreUsed) {
  const struct {
    const char* address;
    bool usable;
  } cases[] = {
      {"https://example.org/a.png", true},
      {"HTTP://example.org/a.png", true},
      {"ftp://example.org/a.png", false},
      {"file:///etc/passwd", false},
      {"https://user@example.org/a", false},
      {"https://user:secret@example.org/a", false},
      {"https:///nohost", false},
      {"javascript:alert(1)", false},
      {"not an address", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WritingMediaLayout::usableAddress(QString::fromLatin1(c.address)).has_value(), c.usable) << c.address;
  EXPECT_FALSE(WritingMediaLayout::usableAddress(std::nullopt));
}

TEST(WritingMediaLayout, Texts) {
  EXPECT_EQ(writingMediaTexts::adding(u"Photo.png"_qs), u"Adding Photo.png…"_qs);
  EXPECT_EQ(writingMediaTexts::showAllHeadings(30), u"Show all 30 headings…"_qs);
  EXPECT_EQ(writingMediaTexts::addPlaceholder(BlockKind::equation), u"Add equation…"_qs);
}

// The card's outline is the separator colour (the ink at 0.1) at 0.6, in
// either appearance.
TEST(WritingMediaLayout, TheCardsOutlineIsTheSeparatorColourAtSixTenths) {
  for (const QColor& ink : {QColor(0, 0, 0, 217), QColor(255, 255, 255, 217)}) {
    const QColor stroke = WritingMediaLayout::cardStroke(ink);
    EXPECT_EQ(stroke.rgb(), ink.rgb());
    EXPECT_NEAR(stroke.alphaF(), 0.06, 0.002);
  }
}

} // namespace
} // namespace velmora

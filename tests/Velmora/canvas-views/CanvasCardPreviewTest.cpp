// A card's preview as the canvas draws it: long writing ends after its last
// whole line instead of cutting one through, links read as plain text (the
// writer's own underline stays), and the preview reads to assistive
// technology block by block.
#include "tests/Velmora/shell/ShellTestSupport.h"

#include "Velmora/canvas/views/CanvasCardPicture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

Block paragraph(const QString& text, std::vector<TextMark> marks = {}) {
  Block block = newEmptyParagraph();
  block.text = text;
  block.marks = std::move(marks);
  return block;
}

CanvasCardPicture card(std::vector<Block> blocks) {
  CanvasCardFace face;
  face.ref = ContentRef::thought(QStringLiteral("T"));
  face.kept = true;
  face.preview = CanvasPreviewContent{std::move(blocks), false};
  return CanvasCardPicture(std::move(face), Appearance::light);
}

QImage drawn(const CanvasCardPicture& picture) {
  QImage image(picture.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  picture.paintBody(painter, Appearance::light, false);
  return image;
}

TEST(CanvasCardPreview, LongWritingEndsAfterItsLastWholeLine) {
  widgetApplication();
  const double oneLine = card({paragraph(QStringLiteral("Line"))}).previewHeight();
  std::vector<Block> lines;
  for (int i = 0; i < 40; ++i) lines.push_back(paragraph(QStringLiteral("Line %1").arg(i)));
  const CanvasCardPicture tall = card(lines);
  const double height = tall.previewHeight();
  // Not the limit itself, which cut a line through its middle, but the
  // bottom of the last line that ends within it.
  EXPECT_LT(height, CanvasCardPicture::kPreviewLimit);
  EXPECT_GT(height, CanvasCardPicture::kPreviewLimit - oneLine);

  // Short writing keeps its own height, at least 20.
  EXPECT_GE(oneLine, 20);
  EXPECT_LT(oneLine, 40);
}

TEST(CanvasCardPreview, LinksReadAsPlainTextKeepingTheWritersUnderline) {
  widgetApplication();
  const QString text = QStringLiteral("See example.com today");
  TextMark link{4, 11};
  link.link = QStringLiteral("https://example.com");
  TextMark underline{4, 11};
  underline.underline = true;
  TextMark both = link;
  both.underline = true;

  EXPECT_EQ(drawn(card({paragraph(text, {link})})), drawn(card({paragraph(text)})));
  EXPECT_EQ(drawn(card({paragraph(text, {both})})), drawn(card({paragraph(text, {underline})})));
  EXPECT_NE(drawn(card({paragraph(text, {underline})})), drawn(card({paragraph(text)})));
}

TEST(CanvasCardPreview, ThePreviewReadsBlockByBlock) {
  widgetApplication();
  Block done = paragraph(QStringLiteral("Pack books"));
  done.kind = BlockKind::todo;
  done.checked = true;
  Block open = paragraph(QStringLiteral("Book the van"));
  open.kind = BlockKind::todo;
  EXPECT_EQ(card({paragraph(QStringLiteral("Moving day")), done, open}).previewLabel(),
            QStringLiteral("Moving day\nCompleted task: Pack books\nIncomplete task: Book the van"));
  EXPECT_EQ(card({}).previewLabel(), QStringLiteral("Write a thought\u2026"));
}

} // namespace
} // namespace velmora::testing

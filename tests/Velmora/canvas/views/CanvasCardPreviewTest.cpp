// A card's preview as the canvas draws it: long writing ends after its last
// whole line instead of cutting one through, links read as plain text (the
// writer's own underline stays), and the preview reads to assistive
// technology block by block. A card looks the same whether all of its
// writing or only what can show was laid out, and drawn over a shared
// backdrop or at once; pictures kept from earlier zooms look as fresh ones.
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
  const CanvasCardPicture moving = card({paragraph(QStringLiteral("Moving day")), done, open});
  // Until the writing is laid out the preview names itself.
  EXPECT_EQ(moving.previewLabel(), QStringLiteral("Thought preview"));
  moving.size();
  EXPECT_EQ(moving.previewLabel(),
            QStringLiteral("Moving day\nCompleted task: Pack books\nIncomplete task: Book the van"));
  EXPECT_EQ(moving.texts().front().name, moving.previewLabel());
  const CanvasCardPicture empty = card({});
  empty.size();
  EXPECT_EQ(empty.previewLabel(), QStringLiteral("Write a thought\u2026"));
}

TEST(CanvasCardPreview, LooksTheSameHoweverMuchOfItsWritingIsLaidOut) {
  widgetApplication();
  const QString words = QStringLiteral("Harbour lights over the water, ").repeated(12);
  const auto made = [](QString id, BlockKind kind, QString text) {
    return Block::make(std::move(id), kind, std::move(text));
  };
  std::vector<Block> numbered;
  for (int i = 0; i < 30; ++i)
    numbered.push_back(made(QStringLiteral("N%1").arg(i), BlockKind::numbered, words.left(40)));
  Block table = made(QStringLiteral("T"), BlockKind::table, {});
  table.cells = std::vector<std::vector<QString>>(14, {QStringLiteral("a"), QStringLiteral("b")});
  const std::vector<std::vector<Block>> writings = {
      // A contents block lists headings that come after what shows.
      {made(QStringLiteral("C"), BlockKind::contents, {}),
       made(QStringLiteral("H1"), BlockKind::heading1, QStringLiteral("Early")),
       made(QStringLiteral("P"), BlockKind::paragraph, words.repeated(3)),
       made(QStringLiteral("H1"), BlockKind::heading1, QStringLiteral("Later")),
       made(QStringLiteral("H2"), BlockKind::heading2, QStringLiteral("Much later"))},
      numbered,
      {table, made(QStringLiteral("Q"), BlockKind::quote, words)},
      // Short blocks that fill the preview only together.
      std::vector<Block>(12, made(QStringLiteral("S"), BlockKind::paragraph, QStringLiteral("Short"))),
      {made(QStringLiteral("P"), BlockKind::paragraph, words.left(20))},
  };
  for (std::size_t i = 0; i < writings.size(); ++i) {
    std::vector<Block> blocks = writings[i];
    for (std::size_t b = 0; b < blocks.size(); ++b) blocks[b].id += QString::number(b);
    const CanvasCardPicture shown = card(blocks);
    CanvasCardPicture whole = card(blocks);
    whole.layOutEveryBlock();
    EXPECT_EQ(shown.size(), whole.size()) << i;
    EXPECT_EQ(shown.previewMarks().size(), whole.previewMarks().size()) << i;
    CanvasCardBackdrops backdrops;
    const QImage picture = shown.picture(1.5, 1, false, backdrops).toImage();
    EXPECT_EQ(picture, whole.picture(1.5, 1, false, backdrops).toImage()) << i;
    // Drawn at once, shadow and all, as the picture is over its backdrop.
    QImage direct(picture.size(), QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    QPainter painter(&direct);
    painter.scale(1.5, 1.5);
    painter.translate(CanvasCardPicture::kShadowMargin, CanvasCardPicture::kShadowMargin);
    shown.paintBody(painter, Appearance::light, false);
    painter.end();
    EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), direct) << i;
  }
}

TEST(CanvasCardPreview, PicturesOfEarlierZoomsAreKeptAndDrawLikeFreshOnes) {
  widgetApplication();
  const std::vector<Block> writing = {paragraph(QStringLiteral("Harbour lights over the water. ").repeated(6))};
  const CanvasCardPicture shown = card(writing);
  CanvasCardBackdrops backdrops;
  const double scales[] = {0.5, 0.55, 0.605, 0.6655, 0.73205, 0.805255};
  for (double scale : scales) shown.picture(scale, 1, false, backdrops);
  for (double scale : scales) EXPECT_TRUE(shown.hasPictureFor(scale, false)) << scale;
  EXPECT_FALSE(shown.hasPictureFor(0.5, true)) << "read-only draws its own";
  // A zoom out by the factor of a zoom in comes back to the zoom but for
  // the last bits: the kept picture serves, and looks as one drawn afresh.
  const double back = 0.5 * 1.1 / 1.1 * (1 + 1e-14);
  const QImage kept = shown.picture(back, 1, false, backdrops).toImage();
  CanvasCardBackdrops freshBackdrops;
  EXPECT_EQ(kept, card(writing).picture(0.5, 1, false, freshBackdrops).toImage());

  // The oldest zoom goes when another is drawn.
  shown.picture(0.9, 1, false, backdrops);
  EXPECT_TRUE(shown.hasPictureFor(0.5, false)) << "used last, so kept";
  EXPECT_FALSE(shown.hasPictureFor(0.55, false));
  EXPECT_GT(shown.otherPictureBytes(0.9), 0);
  shown.dropOtherPictures(0.9);
  EXPECT_EQ(shown.otherPictureBytes(0.9), 0);
  EXPECT_TRUE(shown.hasPictureFor(0.9, false));
}

} // namespace
} // namespace velmora::testing

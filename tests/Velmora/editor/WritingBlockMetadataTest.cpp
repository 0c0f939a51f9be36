// The metadata record that carries what a paragraph cannot show.
#include "Velmora/editor/WritingBlockMetadata.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Checks both directions of the metadata record: encoding a block to JSON bytes, and restoring
// such bytes into a block. The restore test encodes a single image that carries text, marks,
// media, a language and an icon, then feeds the same bytes to blocks of several kinds to show
// which fields each kind takes. Both tests share this media value, so the expected and the actual
// media come from the same fields.
WritingMedia media() {
  WritingMedia value;
  value.assetID = QString(64, QLatin1Char('b'));
  value.name = QStringLiteral("photo.png");
  value.mimeType = QStringLiteral("image/png");
  return value;
}

TEST(WritingBlockMetadata, DataByKind) {
  Block code = Block::make("c", BlockKind::code, "x");
  code.setCodeLanguage(QStringLiteral("swift"));
  // The comparison is byte for byte, so key order and spacing in the JSON count too.
  EXPECT_EQ(WritingBlockMetadata(code).data(), QByteArray(R"({"language":"swift"})"));
  EXPECT_EQ(WritingBlockMetadata(Block::make("c", BlockKind::code, "x")).data(), std::nullopt);

  Block paragraph = Block::make("p", BlockKind::paragraph, "bold");
  paragraph.marks = {TextMark{.start = 0, .length = 4, .bold = true}};
  EXPECT_EQ(WritingBlockMetadata(paragraph).data(), std::nullopt); // marks travel only for embedded kinds
  EXPECT_EQ(WritingBlockMetadata(Block::make("d", BlockKind::divider, "")).data(), std::nullopt);
  // An embedded kind gets a record even when it is empty, with both keys written out, whereas a
  // code block without a language gets none.
  EXPECT_EQ(WritingBlockMetadata(Block::make("e", BlockKind::equation, "")).data(),
            QByteArray(R"({"embeddedMarks":[],"embeddedText":""})"));

  Block image = Block::make("i", BlockKind::image, "A caption");
  image.media = media();
  const WritingBlockMetadata metadata(image);
  EXPECT_EQ(metadata.embeddedText, "A caption");
  EXPECT_EQ(metadata.media, media());
}

TEST(WritingBlockMetadata, RestoreByKind) {
  Block source = Block::make("i", BlockKind::image, "caption", {TextMark{.start = 0, .length = 3, .italic = true}});
  source.media = media();
  // Language and icon are encoded even from an image; the choice by kind falls to restore, as the
  // code and callout blocks below show.
  source.setCodeLanguage(QStringLiteral("stale"));
  source.setCalloutIcon(QStringLiteral("🔥"));
  const auto data = WritingBlockMetadata(source).data();

  Block image = Block::make("i", BlockKind::image, u"\uFFFC"_qs);
  WritingBlockMetadata::restore(data, image);
  EXPECT_EQ(image.text, "caption");
  EXPECT_EQ(image.marks, source.marks);
  EXPECT_EQ(image.media, media());
  EXPECT_EQ(image.codeLanguage(), std::nullopt); // not the image's business

  Block code = Block::make("c", BlockKind::code, "x");
  // A differing language beforehand shows that the record's value replaces the block's own, while
  // the text stays "x" and does not become "caption".
  code.setCodeLanguage(QStringLiteral("c"));
  WritingBlockMetadata::restore(data, code);
  EXPECT_EQ(code.codeLanguage(), QStringLiteral("stale"));
  EXPECT_EQ(code.text, "x");
  Block callout = Block::make("k", BlockKind::callout, "x");
  WritingBlockMetadata::restore(data, callout);
  EXPECT_EQ(callout.calloutIcon(), QStringLiteral("🔥"));
  Block paragraph = Block::make("p", BlockKind::paragraph, "x");
  WritingBlockMetadata::restore(data, paragraph);
  EXPECT_EQ(paragraph, Block::make("p", BlockKind::paragraph, "x"));

  // An embedded block without text or marks in the record gets empty ones;
  // a media block without media loses its own.
  Block bookmark = Block::make("b", BlockKind::bookmark, "old");
  // Set beforehand so that the null check below proves clearing; "{}" is readable, unlike the
  // inputs in the loop.
  bookmark.media = media();
  WritingBlockMetadata::restore(QByteArray("{}"), bookmark);
  EXPECT_EQ(bookmark.text, "");
  EXPECT_EQ(bookmark.media, std::nullopt);

  // Unreadable data changes nothing: not JSON, a wrong type anywhere, no data.
  for (const std::optional<QByteArray>& bad :
       {std::optional<QByteArray>(QByteArray("{not json")),
        std::optional<QByteArray>(QByteArray(R"({"embeddedText":3})")), std::optional<QByteArray>(QByteArray(R"([])")),
        std::optional<QByteArray>()}) {
    Block untouched = Block::make("i", BlockKind::image, u"\uFFFC"_qs);
    WritingBlockMetadata::restore(bad, untouched);
    EXPECT_EQ(untouched.text, u"\uFFFC"_qs);
  }
}

} // namespace
} // namespace velmora
